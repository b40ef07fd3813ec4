// The transport commands over MPEG streams indexed the program's own way:
// the session indexes each stream as it opens, and once the index is
// attached every command shows the decoded pictures of its numbers; while
// an index builds, no command moves anything.

#include <gtest/gtest.h>

#include "qualitycmp/core/sablemere_session.h"
#include "qualitycmp/core/tests/session_fixture.h"
#include "qualitycmp/graph/tests/fake_index_builder.h"
#include "qualitycmp/graph/tests/indexing_fixture.h"
#include "qualitycmp/graph/tests/transport_script.h"
#include "tests/support/test_data.h"

namespace {

using test_support::TestDataPath;

// A session that indexes MPEG streams itself, as the saved settings tell it to; the opener gets no
// prepare function here. The session holds pointers to the prompter and the opener, so TearDown
// ends it while they still exist.
class IndexedTransport : public testing::Test {
 protected:
  void SetUp() override {
    SablemereSettings settings;
    settings.metrics = ";PSNR;";
    settings.indexingMpeg = true;
    // The session takes its settings from the stored ones, so they have to be saved before
    // LoadSettings.
    ASSERT_TRUE(SaveSettings(settings));
    session = std::make_unique<SablemereSession>(nullptr, &prompter, &opener);
    session->LoadSettings(true);
  }
  void TearDown() override { session.reset(); }

  void Open(const char* first, const char* second) {
    session->OpenFirstSource(TestDataPath(first), "", true);
    session->OpenSecondSource(TestDataPath(second), "", true);
  }
  // Polls the state 2000 times with 10 ms between, so it gives up and returns false after 20
  // seconds or somewhat more.
  bool WaitForIndexingEnd() {
    for (int n = 0; n < 2000; ++n) {
      session->Sync();
      if (!session->State().indexing) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  graph_test::IndexingComponents components;
  session_test::RecordingPrompter prompter;
  graph_test::KeepingOpener opener;
  std::unique_ptr<SablemereSession> session;
};

// The parameter picks the script: true for seeks, false for steps.
class IndexedTransportScript : public IndexedTransport, public testing::WithParamInterface<bool> {};

TEST_P(IndexedTransportScript, EveryCommandShowsTheDecodedPicturesOfItsNumbersOnceBothStreamsAreIndexed) {
  Open("ts_h264_aac.ts", "ts_mpeg2_mp2.ts");
  ASSERT_TRUE(WaitForIndexingEnd());
  // The end of indexing does not by itself mean that the session is idle, so the state is judged
  // only after this second wait.
  session_test::WaitIdle(*session);
  ASSERT_TRUE(session->State().positionable1 && session->State().positionable2);
  // Both scripts count from the pair (0, 0), so the indexing must have left the first pictures on
  // show.
  EXPECT_EQ(session->State().shownNumber1, 0);
  EXPECT_EQ(session->State().shownNumber2, 0);
  const std::vector<std::string> expected[2] = {outside_test::FrameMd5("ts_h264_aac.ts.framemd5"),
                                                outside_test::FrameMd5("ts_mpeg2_mp2.ts.framemd5")};
  graph_test::RunScript(*session, opener, GetParam() ? graph_test::SeekScript() : graph_test::StepScript(), expected);
  EXPECT_TRUE(session->State().problems.empty());
}

INSTANTIATE_TEST_SUITE_P(Scripts, IndexedTransportScript, testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Seeks" : "Steps"); });

TEST_F(IndexedTransport, WhileAnIndexBuildsNoCommandMovesAnything) {
  graph_test::FakeBuilderScript script;
  script.progress = {{50, S_OK}};  // never ends
  // The builder has to be in place before the streams open, since opening is what starts the
  // indexing.
  graph_test::FakeIndexBuilder builder(script, components.Tarsenel());
  // The MP4 needs no index, yet it must stand still as well: one stream being indexed holds up the
  // whole pair.
  Open("mp4_h264_aac.mp4", "ts_mpeg2_mp2.ts");
  session_test::WaitIdle(*session);
  ASSERT_TRUE(session->State().indexing);
  // Only the first character of each string is the command; as strings they print readably in a
  // failure. Slider position 500 would be picture 25 of 50, so a move that got through would show
  // in the numbers.
  for (const char* commands : {"f", "s", "k", "a", "S", "A"}) {
    session_test::IssueCommand(*session, commands[0], 500, 500);
    session_test::WaitIdle(*session);
    const SessionState state = session->State();
    EXPECT_EQ(state.shownNumber1, 0) << commands;
    EXPECT_EQ(state.shownNumber2, 0) << commands;
  }
  EXPECT_TRUE(session->State().indexing);
  // Closing while it builds leaves nothing behind.
  session->CloseBothStreams();
  // The builder never finishes by itself, so the indexing can end here only because the streams
  // were closed.
  ASSERT_TRUE(WaitForIndexingEnd());
  EXPECT_EQ(components.IndexFiles(), std::vector<std::string>{});
}

}  // namespace
