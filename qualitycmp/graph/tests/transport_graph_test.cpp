// The transport commands over real media graphs: MPEG streams indexed by
// the index builder and positioned through the demultiplexer's index, MP4
// through its own demultiplexer. After every command each source's picture
// on show is the decoded picture of the number shown, whether or not the
// graphs are late at random.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "outside/common/tests/decoder_test_support.h"
#include "outside/quellmar/tests/component_index.h"
#include "qualitycmp/core/tests/session_fixture.h"
#include "qualitycmp/graph/graph_source_opener.h"
#include "qualitycmp/graph/tests/built_index.h"
#include "qualitycmp/graph/tests/dawdling_surface.h"
#include "qualitycmp/graph/tests/graph_components.h"
#include "qualitycmp/graph/tests/source_events.h"
#include "qualitycmp/graph/tests/transport_script.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace {

using namespace session_test;
using graph_test::KeepingOpener;
using graph_test::RunScript;
using graph_test::ShownMd5;
using test_support::TestDataPath;

// MPEG streams get their index before the session sees them.
KeepingOpener::Prepare IndexInto(const std::string& indexDir) {
  // The returned function runs later, when a source opens, so it holds its own copy of the
  // directory name rather than a reference to the argument.
  return [indexDir](CSourceGraph& graph, const SourceRequest& request) {
    // A graph that can already be positioned, as the MP4 is by its own demultiplexer, gets no
    // index.
    if (graph.Positionable()) return;
    ComPtr<IMediaIndex> index;
    // The request number goes into the file name, so the two streams of a pair build separate
    // files, index1.vlmix and index2.vlmix, in the same directory. A failure here is only recorded
    // and the opening goes on; the test body stops later, when it asserts that both sources are
    // positionable.
    EXPECT_EQ(quellmar::testing::ComponentIndex(request.path,
                                                indexDir + "/index" + std::to_string(request.number) + ".vlmix",
                                                TARSENEL_PATH, MORVALE_PATH, &index),
              S_OK)
        << request.path;
    EXPECT_EQ(graph_test::AttachIndex(graph, index.Get()), S_OK) << request.path;
  };
}

// One pair of media files and the way to drive it. Each file needs a .framemd5 list beside it with
// at least 50 entries, because the seek script goes as far as picture 49 in both.
struct PairCase {
  const char* name;
  const char* first;
  const char* second;
  bool late;  // each graph late at random, by its own seeded sequence
  bool seeks;  // the seek script, else the step script
};

// The fixture's members outlive the locals of the test body, so the components are still
// registered and the index directory still exists while the session and its graphs are torn down.
class GraphTransport : public testing::TestWithParam<PairCase> {
 protected:
  graph_test::RegisteredComponents components;
  test_support::TempDir dir;
};

// Opens both files through a session, lets the opener index whichever graph cannot be positioned
// yet, then plays one script. RunScript compares the numbers in the session state and the MD5 of
// each source's latest picture with the lists read here.
TEST_P(GraphTransport, EveryCommandShowsTheDecodedPicturesOfItsNumbers) {
  StoreRawSettings(352, 288, "YV12", ";PSNR;");
  MetricPluginHost plugins;
  plugins.Load(QUALITYCMP_PLUGIN_DIR, [](const std::string& m) { ADD_FAILURE() << m; });
  // Entry n of each list is the MD5 of decoded picture n, so a shown number serves directly as the
  // index into it.
  const std::vector<std::string> expected[2] = {outside_test::FrameMd5(std::string(GetParam().first) + ".framemd5"),
                                                outside_test::FrameMd5(std::string(GetParam().second) + ".framemd5")};
  // The seed is printed with the final check, so a failure that depends on the random delays can
  // be run again with the same ones.
  const uint64_t seed = test_support::Seed();
  // The session is given plain pointers to the plugins, the prompter and the opener, so all three
  // are declared before it and destroyed after it.
  KeepingOpener opener(GetParam().late ? graph_test::DawdlingSurfaces(seed) : SourceSurfaceFactory(),
                       IndexInto(dir.Path()));
  RecordingPrompter prompter;
  SablemereSession session(&plugins, &prompter, &opener);
  session.SetPictureTimeout(std::chrono::seconds(20));
  session.LoadSettings(true);
  session.OpenFirstSource(TestDataPath(GetParam().first), "", true);
  session.OpenSecondSource(TestDataPath(GetParam().second), "", true);
  WaitIdle(session);
  // RunScript reads the latest picture through both pointers without checking them, so a source
  // that did not open has to end the test here.
  ASSERT_TRUE(opener.opened[0] && opener.opened[1]);
  ASSERT_TRUE(session.State().positionable1 && session.State().positionable2);
  RunScript(session, opener, GetParam().seeks ? graph_test::SeekScript() : graph_test::StepScript(), expected);
  EXPECT_TRUE(session.State().problems.empty()) << "seed " << seed;
}

// Two pairs of files, each run with both scripts, on time and late, which makes eight cases.
INSTANTIATE_TEST_SUITE_P(
    Pairs, GraphTransport,
    testing::Values(
        PairCase{"StepsOfIndexedMpeg2TsAndH264Ts", "ts_mpeg2_mp2.ts", "ts_h264_aac.ts", false, false},
        PairCase{"SeeksOfIndexedMpeg2TsAndH264Ts", "ts_mpeg2_mp2.ts", "ts_h264_aac.ts", false, true},
        PairCase{"StepsOfIndexedMpeg2TsAndH264TsEitherLate", "ts_mpeg2_mp2.ts", "ts_h264_aac.ts", true, false},
        PairCase{"SeeksOfIndexedMpeg2TsAndH264TsEitherLate", "ts_mpeg2_mp2.ts", "ts_h264_aac.ts", true, true},
        PairCase{"StepsOfIndexedProgramStreamAndMp4", "ps_mp2.vob", "mp4_h264_aac.mp4", false, false},
        PairCase{"SeeksOfIndexedProgramStreamAndMp4", "ps_mp2.vob", "mp4_h264_aac.mp4", false, true},
        PairCase{"StepsOfIndexedProgramStreamAndMp4EitherLate", "ps_mp2.vob", "mp4_h264_aac.mp4", true, false},
        PairCase{"SeeksOfIndexedProgramStreamAndMp4EitherLate", "ps_mp2.vob", "mp4_h264_aac.mp4", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Drives a single source directly, without a session. The source reports to the log, which belongs
// to the fixture and so outlives the source each test makes on its stack.
class GraphSourceSeek : public testing::Test {
 protected:
  graph_test::RegisteredComponents components;
  graph_test::SourceEvents log;

  // Releases one picture and returns what came.
  std::optional<SourceEvent> ReleaseOne(CSourceGraph& source) {
    // The count is taken before the release, so an event that arrives before Next is called still
    // counts as new. The result can be empty, and callers check it before they read the event.
    const size_t seen = log.Count();
    source.Release();
    return log.Next(seen);
  }
};

TEST_F(GraphSourceSeek, DeliversTheTargetNextAndAMoveBeyondTheEndLeavesTheSourceUsable) {
  const auto expected = outside_test::FrameMd5("mp4_h264_aac.mp4.framemd5");
  CSourceGraph source(1, &log);
  ASSERT_EQ(source.OpenMediaFile(TestDataPath("mp4_h264_aac.mp4"), MEDIASUBTYPE_YV12), S_OK);
  ASSERT_EQ(source.SetFrameTimeFormat(), S_OK);
  // The argument is the epoch that the following events carry, until a seek brings its own.
  source.Stop(1);
  // A move forward, one back and one to the last of the 50 pictures. Their epochs are 19, 5 and
  // 51, all different, so an event left over from an earlier move would not pass for the current
  // one.
  for (int64_t target : {int64_t{17}, int64_t{3}, int64_t{49}}) {
    ASSERT_EQ(source.Seek(target, 2 + uint64_t(target)), S_OK);
    const auto event = ReleaseOne(source);
    ASSERT_TRUE(event && event->kind == SourceEvent::Kind::kPicture);
    EXPECT_EQ(event->picture, target);
    EXPECT_EQ(event->epoch, 2 + uint64_t(target));
    EXPECT_EQ(ShownMd5(source.LatestPicture()), expected[size_t(target)]);
  }
  // Beyond the end: either refused, and the source starts again at its
  // first picture, or accepted, and a release finds the end.
  const HRESULT hr = source.Seek(5000, 90);
  const auto event = ReleaseOne(source);
  ASSERT_TRUE(event);
  // Refused or not, the move has put its epoch in force.
  EXPECT_EQ(event->epoch, 90u);
  if (FAILED(hr)) {
    ASSERT_EQ(event->kind, SourceEvent::Kind::kPicture);
    EXPECT_EQ(event->picture, 0);
  } else {
    EXPECT_EQ(event->kind, SourceEvent::Kind::kEnd);
  }
  // A negative target is refused outright, and the source then starts again at its first picture,
  // even if the move before it had run into the end.
  EXPECT_EQ(source.Seek(-1, 91), E_INVALIDARG);
  const auto first = ReleaseOne(source);
  ASSERT_TRUE(first && first->kind == SourceEvent::Kind::kPicture);
  EXPECT_EQ(first->picture, 0);
  EXPECT_EQ(ShownMd5(source.LatestPicture()), expected[0]);
}

// An MP4 whose video an edit delays by 0.3 s counts its 40 pictures, not
// the 47 frames the delay and they last: the slider's end finds the last.
TEST_F(GraphSourceSeek, AnMp4DelayedByItsEditCountsItsPicturesAndTheLastIsFound) {
  const auto expected = outside_test::FrameMd5("mp4demux/edit_delay.mp4.framemd5");
  CSourceGraph source(1, &log);
  ASSERT_EQ(source.OpenMediaFile(TestDataPath("mp4demux/edit_delay.mp4"), MEDIASUBTYPE_YV12), S_OK);
  ASSERT_EQ(source.SetFrameTimeFormat(), S_OK);
  EXPECT_EQ(source.Frames(), int64_t(expected.size()));
  source.Stop(1);
  // With 40 pictures the target is 39. A count of 47 would ask for 46, a number that no picture
  // has.
  ASSERT_EQ(source.Seek(source.Frames() - 1, 2), S_OK);
  const auto event = ReleaseOne(source);
  ASSERT_TRUE(event && event->kind == SourceEvent::Kind::kPicture);
  EXPECT_EQ(ShownMd5(source.LatestPicture()), expected.back());
}

// The picture count is written out beside the file name, so that the length of the MD5 list is
// itself checked.
struct AviCase {
  const char* name;
  const char* file;
  size_t pictures;
};

// Joins the single-source fixture with a parameter, so these tests share its log and ReleaseOne.
class AviPictureNumbers : public GraphSourceSeek, public testing::WithParamInterface<AviCase> {};

// An AVI keeps a frame position for every empty chunk (a dropped frame,
// or the delay of a packed B-VOP), which shows no picture: picture n is n
// in full play, after a move to n and on from there, wherever the empty
// chunks lie.
TEST_P(AviPictureNumbers, AreFullPlaysNumbersHoweverThePicturesWereReached) {
  const auto expected = outside_test::FrameMd5(std::string(GetParam().file) + ".framemd5");
  // Both loops below run up to the length of this list, so a short or empty one would pass with
  // fewer pictures checked.
  ASSERT_EQ(expected.size(), GetParam().pictures);
  const int64_t pictures = int64_t(expected.size());
  CSourceGraph source(1, &log);
  ASSERT_EQ(source.OpenMediaFile(TestDataPath(GetParam().file), MEDIASUBTYPE_YV12), S_OK);
  ASSERT_EQ(source.SetFrameTimeFormat(), S_OK);
  // The source has to count pictures and leave out the positions of empty chunks, or the numbers
  // would run past the last picture.
  EXPECT_EQ(source.Frames(), pictures);
  source.Stop(1);
  // First pass: full play from the start with no move, one release for each picture.
  for (int64_t n = 0; n < pictures; ++n) {
    const auto event = ReleaseOne(source);
    ASSERT_TRUE(event && event->kind == SourceEvent::Kind::kPicture) << "picture " << n;
    EXPECT_EQ(event->picture, n);
    EXPECT_EQ(ShownMd5(source.LatestPicture()), expected[size_t(n)]) << "picture " << n;
  }
  // Second pass: a move to every picture in turn, in the same source that has just been played to
  // its last picture.
  for (int64_t target = 0; target < pictures; ++target) {
    SCOPED_TRACE("moved to " + std::to_string(target));
    ASSERT_EQ(source.Seek(target, 10 + uint64_t(target)), S_OK);
    // Up to three pictures are taken after each move, to see that the count also stays right
    // across empty chunks that follow the target. Near the end there are fewer: with 45 pictures,
    // target 43 gives 43 and 44, and target 44 only itself.
    for (int64_t n = target; n < std::min(target + 3, pictures); ++n) {
      const auto event = ReleaseOne(source);
      ASSERT_TRUE(event && event->kind == SourceEvent::Kind::kPicture);
      EXPECT_EQ(event->picture, n);
      EXPECT_EQ(ShownMd5(source.LatestPicture()), expected[size_t(n)]) << "picture " << n;
    }
  }
}

// The numbers count the pictures that are shown, not the frame positions in the file.
INSTANTIATE_TEST_SUITE_P(Files, AviPictureNumbers,
                         testing::Values(AviCase{"DroppedFrames", "sablemere/dropped_frames.avi", 45},
                                         AviCase{"XvidDroppedFrames", "avi_xvid_dropped.avi", 24},
                                         AviCase{"XvidBFrame", "avi_xvid_bf1_mp3.avi", 50},
                                         AviCase{"PackedXvidBFrames", "avi_xvid_packed.avi", 58},
                                         AviCase{"BFrameDroppedFrames", "avi_drops_dx50_bf1.avi", 40},
                                         AviCase{"TwoBFramesDroppedFrames", "avi_drops_xvid_bf2.avi", 40},
                                         AviCase{"H264BPyramidDroppedFrames", "avi_drops_h264_bf2.avi", 40},
                                         AviCase{"H264RunsOfThreeDropped", "avi_h264_bf3_runs.avi", 28},
                                         AviCase{"H264EverySeventhDropped", "avi_h264_bf2_sevenths.avi", 51},
                                         AviCase{"H264DroppedAfterEachIdr", "avi_h264_idr_drops.avi", 57},
                                         AviCase{"H264PlainBFramesPairsDropped", "avi_h264_bf2_flat_pairs.avi", 31},
                                         AviCase{"H264NoBFramesDroppedFrames", "avi_h264_bf0_eighths.avi", 42},
                                         AviCase{"Mpeg2WithoutBDroppedFrames", "avi_drops_mpg2_bf0.avi", 58},
                                         AviCase{"PackedXvidDroppedFrames", "avi_drops_xvid_packed_bf1.avi", 47}),
                         [](const auto& info) { return std::string(info.param.name); });

// The source is opened directly here, so nothing attaches an index to it. The frame format is then
// not to be had, and a seek is refused with E_NOTIMPL.
TEST_F(GraphSourceSeek, AStreamWithoutIndexIsNeverMoved) {
  CSourceGraph source(2, &log);
  ASSERT_EQ(source.OpenMediaFile(TestDataPath("ts_mpeg2_mp2.ts"), MEDIASUBTYPE_YV12), S_OK);
  EXPECT_NE(source.SetFrameTimeFormat(), S_OK);
  source.Stop(1);
  EXPECT_EQ(source.Seek(10, 2), E_NOTIMPL);
  const auto event = ReleaseOne(source);
  ASSERT_TRUE(event && event->kind == SourceEvent::Kind::kPicture);
  // The refused seek leaves everything as it was: the first picture still comes next, under epoch
  // 1 from Stop and not the 2 given to Seek. This differs from a refused move in a positionable
  // source, which does take the new epoch.
  EXPECT_EQ(event->picture, 0);
  EXPECT_EQ(event->epoch, 1u);
}

}  // namespace
