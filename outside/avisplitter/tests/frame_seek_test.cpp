// Frame seeking through the graph a player builds: file source, AVI
// splitter, MPEG-4 decoder, sink. After a seek to picture N the first
// picture the sink gets is picture N of FFmpeg's decode, at time 0.

#include <gtest/gtest.h>

#include "outside/avifile/tests/avi_test_builder.h"
#include "outside/avisplitter/tests/avi_graph.h"
#include "outside/avisplitter/tests/avi_oracle.h"
#include "outside/common/tests/decoder_test_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace avisplitter::testing {
namespace {

struct SeekCase {
  const char* fixture;
  Layout layout;
};

const SeekCase kFiles[] = {
    {"avi_xvid_bf1_mp3.avi", Layout::AsMade},
    {"avi_xvid_bf2_pcm.avi", Layout::AsMade},
    {"avi_xvid_bf2_pcm.avi", Layout::OpenDmlParts},
};

class FrameSeek : public ::testing::TestWithParam<SeekCase> {
 protected:
  // The graph with the decoder, its seeking in pictures.
  ComPtr<IMediaSeeking> Build(AviGraph& graph) {
    const std::string path = dir_.File("file.avi");
    avifile_test::WriteFile(path, FixtureBytes(GetParam().fixture, GetParam().layout));
    if (graph.Open(path) != S_OK || graph.RenderVideoThroughDecoder() != S_OK) return {};
    ComPtr<IMediaSeeking> seeking = graph.SeekingAtSink(0);
    if (!seeking || seeking->SetTimeFormat(&TIME_FORMAT_FRAME) != S_OK) return {};
    return seeking;
  }
  std::string Md5Of(AviGraph& graph, const dshow_test::CapturedSample& s) {
    return PictureMd5(s, graph.Sink(0)->Input()->CurrentMediaType());
  }
  // After a seek to picture n, picture n comes first at time 0 and every
  // picture after it follows.
  void ExpectSeekShows(AviGraph& graph, IMediaSeeking* seeking, const std::vector<std::string>& expected, size_t n) {
    graph.Sink(0)->Clear();
    LONGLONG position = LONGLONG(n);
    ASSERT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    ASSERT_TRUE(graph.Sink(0)->WaitForEndOfStream(20000));
    const auto got = graph.Sink(0)->Samples();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front().start, 0);
    EXPECT_EQ(Md5Of(graph, got.front()), expected[n]);
    EXPECT_EQ(got.size(), expected.size() - n);
  }
  test_support::TempDir dir_;
};

TEST_P(FrameSeek, PlaysAsFfmpegDecodesAndSeekedPicturesComeFirstAtTimeZero) {
  AviGraph graph;
  const ComPtr<IMediaSeeking> seeking = Build(graph);
  ASSERT_TRUE(seeking);
  const std::vector<std::string> expected = outside_test::FrameMd5(std::string(GetParam().fixture) + ".framemd5");
  LONGLONG duration = 0;
  ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
  ASSERT_EQ(duration, LONGLONG(expected.size()));
  ASSERT_TRUE(graph.Run());
  ASSERT_TRUE(graph.WaitForEndOfStream(20000));
  // Played from the start, every picture is FFmpeg's.
  const auto all = graph.Sink(0)->Samples();
  ASSERT_EQ(all.size(), expected.size());
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(Md5Of(graph, all[i]), expected[i]) << "picture " << i;

  // Every 7th picture, and the last one: its I picture arrives as preroll
  // and the decoder must still drain the picture after it.
  std::vector<size_t> targets;
  for (size_t n = 0; n < expected.size(); n += 7) targets.push_back(n);
  targets.push_back(expected.size() - 1);
  for (size_t n : targets) {
    SCOPED_TRACE(n);
    ExpectSeekShows(graph, seeking.Get(), expected, n);
  }
}

TEST_P(FrameSeek, SeeksWhilePausedShowTheTargetFirst) {
  AviGraph graph;
  const ComPtr<IMediaSeeking> seeking = Build(graph);
  ASSERT_TRUE(seeking);
  const std::vector<std::string> expected = outside_test::FrameMd5(std::string(GetParam().fixture) + ".framemd5");
  ASSERT_TRUE(graph.Pause());
  ASSERT_TRUE(graph.WaitForEndOfStream(20000));
  for (size_t n : {size_t(21), expected.size() - 1, size_t(3)}) {
    SCOPED_TRACE(n);
    ExpectSeekShows(graph, seeking.Get(), expected, n);
  }
  graph.Stop();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FrameSeek, ::testing::ValuesIn(kFiles), [](const auto& info) {
  return test_support::FixtureTestName(info.param.fixture) + "_" + LayoutName(info.param.layout);
});

}  // namespace
}  // namespace avisplitter::testing
