#pragma once
// Scripts of transport commands over two 50-picture media files with the
// pair each command shows, an opener that keeps the sources it made (and
// may prepare each one), and the MD5 of a picture as framemd5 prints it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "outside/common/tests/decoder_test_support.h"
#include "qualitycmp/core/tests/session_fixture.h"
#include "qualitycmp/graph/graph_source_opener.h"

namespace graph_test {

struct ScriptedCommand {
  char what;  // as session_test::IssueCommand takes it
  int slider1, slider2;
  int64_t shown1, shown2;
};

// Each script starts from the first pair, (0, 0).
inline const std::vector<ScriptedCommand>& StepScript() {
  static const std::vector<ScriptedCommand> script = {
      {'b', 0, 0, 1, 1}, {'f', 0, 0, 2, 1}, {'s', 0, 0, 2, 2}, {'f', 0, 0, 3, 2}, {'k', 0, 0, 2, 1}, {'k', 0, 0, 1, 0}};
  return script;
}

inline const std::vector<ScriptedCommand>& SeekScript() {
  static const std::vector<ScriptedCommand> script = {
      {'a', 500, 300, 25, 15}, {'b', 0, 0, 26, 16},        {'k', 0, 0, 25, 15}, {'A', 500, 0, 26, 26},
      {'A', 1000, 0, 49, 49},  {'a', 1000, 1000, 49, 49}, {'B', 0, 0, 0, 0},   {'k', 0, 0, 0, 0},
      {'a', 40, 980, 2, 49}};
  return script;
}

inline std::string ShownMd5(const CVideoFrame& picture) {
  const auto bytes =
      picture.With([](const uint8_t* b, int64_t size, int, int, int) { return std::vector<uint8_t>(b, b + size); });
  return outside_test::Md5Hex(outside_test::Yv12AsI420(bytes, picture.Width(), picture.Height()).data(), bytes.size());
}

// Graph sources kept for the test; `prepare` sees each media source first.
class KeepingOpener final : public SourceOpener {
 public:
  using Prepare = std::function<void(CSourceGraph&, const SourceRequest&)>;
  explicit KeepingOpener(SourceSurfaceFactory surfaces = {}, Prepare prepare = {})
      : inner_(std::move(surfaces)), prepare_(std::move(prepare)) {}
  CSourceGraph* opened[2] = {nullptr, nullptr};

  std::unique_ptr<PairSource> OpenMediaFile(const SourceRequest& request, HRESULT* hr) override {
    auto source = inner_.OpenMediaFile(request, hr);
    if (!source) return source;
    auto* graph = static_cast<CSourceGraph*>(source.get());
    if (prepare_) prepare_(*graph, request);
    opened[request.number - 1] = graph;
    return source;
  }
  std::unique_ptr<PairSource> OpenMediaFileBySystem(const SourceRequest& request, HRESULT* hr) override {
    return inner_.OpenMediaFileBySystem(request, hr);
  }
  std::unique_ptr<PairSource> OpenRawFile(const SourceRequest& request, const RawParameters& parameters,
                                          std::string* message) override {
    return inner_.OpenRawFile(request, parameters, message);
  }
  std::unique_ptr<PairSource> OpenGraphFile(const SourceRequest& request, HRESULT* hr) override {
    return inner_.OpenGraphFile(request, hr);
  }
  HRESULT SaveGraph(PairSource& source, const std::string& path) override { return inner_.SaveGraph(source, path); }

 private:
  GraphSourceOpener inner_;
  Prepare prepare_;
};

// Runs the script; after each command the state shows its pair and each
// source's picture on show is the decoded picture of that number.
inline void RunScript(SablemereSession& session, const KeepingOpener& opener, const std::vector<ScriptedCommand>& script,
                      const std::vector<std::string> (&expected)[2]) {
  for (const ScriptedCommand& c : script) {
    SCOPED_TRACE(testing::Message() << "'" << c.what << "' to " << c.shown1 << ", " << c.shown2);
    session_test::IssueCommand(session, c.what, c.slider1, c.slider2);
    session_test::WaitIdle(session);
    const SessionState state = session.State();
    ASSERT_EQ(state.shownNumber1, c.shown1);
    ASSERT_EQ(state.shownNumber2, c.shown2);
    EXPECT_EQ(ShownMd5(opener.opened[0]->LatestPicture()), expected[0][size_t(c.shown1)]);
    EXPECT_EQ(ShownMd5(opener.opened[1]->LatestPicture()), expected[1][size_t(c.shown2)]);
  }
}

}  // namespace graph_test
