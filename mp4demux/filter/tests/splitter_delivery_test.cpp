// The filter in a graph: file source → Dunmarrow → one capture sink per
// output pin. What every sink receives is checked against the sample
// delivery fed the same file directly (itself checked against FFmpeg's
// extraction and packet lists): after Pause/Run, after a stop in the middle
// of the stream, and after seeks in media time and in frames, paused and
// running.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "mp4demux/filter/tests/splitter_graph.h"
#include "mp4demux/tests/demux_harness.h"
#include "mp4demux/tests/ffprobe_oracles.h"
#include "mp4demux/tests/seek_rig.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/guids.h"
#include "tests/support/mp4_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace mp4demux {
namespace {

using namespace testing;
using dshow_test::CapturedSample;
using dshow_test::CaptureSink;

constexpr int kWaitMs = 10'000;

std::string PathOf(const std::string& fixture) { return test_support::TestDataPath("mp4demux/" + fixture); }

// What one sink got after the last flush it saw (all of it without one).
std::vector<CapturedSample> AfterLastFlush(CaptureSink* sink) {
  const std::vector<std::string> events = sink->Events();
  const std::vector<CapturedSample> samples = sink->Samples();
  size_t before = 0, counted = 0;
  for (const std::string& e : events) {
    if (e == "Sample") ++counted;
    if (e == "EndFlush") before = counted;
  }
  return std::vector<CapturedSample>(samples.begin() + static_cast<ptrdiff_t>(before), samples.end());
}

// Waits until every sink has seen an end of stream after its last flush.
// A seek while the file is still being read may let the earlier pass's end
// of stream arrive after the sinks were cleared; only one that follows the
// seek's flush ends the new pass.
bool WaitForEndOfStreamAfterFlush(SplitterGraph& g, int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (size_t i = 0; i < g.Splitter()->OutputCount(); ++i) {
    for (;;) {
      const std::vector<std::string> events = g.Sink(i)->Events();
      const auto flushEnd = std::find(events.rbegin(), events.rend(), "EndFlush");
      if (std::find(events.rbegin(), flushEnd, "EndOfStream") != flushEnd) break;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  return true;
}

void ExpectSameSamples(const std::vector<CapturedSample>& got, const std::vector<DeliveredSample>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].bytes, expected[i].bytes) << "sample " << i;
    EXPECT_EQ(got[i].start, expected[i].start) << "sample " << i;
    EXPECT_EQ(got[i].stop, expected[i].stop) << "sample " << i;
    EXPECT_TRUE(got[i].sync) << "sample " << i;
  }
}

IMediaSeeking* SeekingOf(SplitterGraph& g, ComPtr<IMediaSeeking>* keep) {
  g.Splitter()->GetPin(1)->QueryInterface(IID_IMediaSeeking, keep->ReleaseAndGetVoidAddress());
  return keep->Get();
}

const char* const kFixtures[] = {"h264_aac.mp4", "mpeg4_mp2.mp4", "h263_aac.3gp", "version1.mp4", "hint.mp4",
                                 "psp.mp4", "mpeg4_aac.mov", "h264_mp3.mp4", "two_video.mp4", "xvid.mp4",
                                 "h264_444.mp4", "mpeg4_twos.mov"};

enum class Playing { PauseThenRun, StoppedMidStreamAndRunAgain };

class GraphDelivery : public ::testing::TestWithParam<std::tuple<const char*, Playing>> {};

TEST_P(GraphDelivery, EveryPinGetsWhatTheDeliveryMakes) {
  const auto [fixture, playing] = GetParam();
  SplitterGraph g;
  ASSERT_EQ(g.Connect(PathOf(fixture)), S_OK);
  g.AttachSinks();
  ASSERT_EQ(g.Pause(), S_OK);
  ASSERT_EQ(g.Run(), S_OK);
  if (playing == Playing::StoppedMidStreamAndRunAgain) {
    ASSERT_TRUE(g.Sink(0)->WaitForCount(3, kWaitMs));
    ASSERT_EQ(g.Stop(), S_OK);
    for (size_t i = 0; i < g.Splitter()->OutputCount(); ++i) g.Sink(i)->Clear();
    ASSERT_EQ(g.Pause(), S_OK);
    ASSERT_EQ(g.Run(), S_OK);
  }
  ASSERT_TRUE(g.WaitForEndOfStream(kWaitMs));

  auto file = ParseFixture(fixture);
  ASSERT_EQ(file->result, S_OK);
  Delivery expected(*file);
  FeedInBuffersOf(expected, 65536);
  ASSERT_EQ(g.Splitter()->OutputCount(), expected.outputs.size());
  for (size_t i = 0; i < expected.outputs.size(); ++i) {
    SCOPED_TRACE("output " + std::to_string(i));
    const std::vector<CapturedSample> got = g.Sink(i)->Samples();
    ExpectSameSamples(got, expected.outputs[i]->samples);
    ASSERT_FALSE(got.empty());
    EXPECT_TRUE(got.front().discontinuity);
    EXPECT_EQ(g.Sink(i)->Events().front(), "NewSegment");
    EXPECT_EQ(g.Sink(i)->Events().back(), "EndOfStream");
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GraphDelivery,
                         ::testing::Combine(::testing::ValuesIn(kFixtures),
                                            ::testing::Values(Playing::PauseThenRun,
                                                              Playing::StoppedMidStreamAndRunAgain)),
                         [](const auto& info) {
                           return test_support::FixtureTestName(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) == Playing::PauseThenRun ? "_PauseRun" : "_StopMidStream");
                         });

// Plays the graph to its end: sink 0 gets the video of `fixture` as the
// delivery makes it from the whole file.
void ExpectVideoOf(SplitterGraph& g, const char* fixture) {
  ASSERT_EQ(g.Pause(), S_OK);
  ASSERT_EQ(g.Run(), S_OK);
  ASSERT_TRUE(g.WaitForEndOfStream(kWaitMs));
  auto file = ParseFixture(fixture);
  Delivery expected(*file);
  FeedInBuffersOf(expected, 65536);
  ExpectSameSamples(g.Sink(0)->Samples(), expected.outputs[0]->samples);
}

// A pin nobody connected does not hold the others back.
TEST(GraphDelivery, UnconnectedSoundDoesNotHoldVideoBack) {
  SplitterGraph g;
  ASSERT_EQ(g.Connect(PathOf("h264_aac.mp4")), S_OK);
  ASSERT_EQ(g.Splitter()->OutputCount(), 2u);
  g.AttachSink(0);
  ExpectVideoOf(g, "h264_aac.mp4");
}

// A track without samples gets no pin, and the others play as in the
// whole file.
TEST(GraphDelivery, AnEmptiedTrackLeavesTheOthersPlaying) {
  test_support::TempDir dir;
  const std::string path = dir.File("emptied.mp4");
  const test_support::Bytes emptied = test_support::EmptyTrack(test_support::ReadTestData("mp4demux/h264_aac.mp4"), 1);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(emptied.data()), std::streamsize(emptied.size()));
  SplitterGraph g;
  ASSERT_EQ(g.Connect(path), S_OK);
  ASSERT_EQ(g.Splitter()->OutputCount(), 1u);
  g.AttachSinks();
  ExpectVideoOf(g, "h264_aac.mp4");
}

// The frame list holds the frames of the video the graph plays: the
// samples of the first connected video pin (of the first video pin while
// none is), never those of a video track without a pin or of another pin.
struct ListedCase {
  const char* name;
  const char* fixture;
  std::vector<size_t> connected;  // outputs with a sink
  int32_t track;                  // whose samples are listed
};

class FrameListOfThePlayedVideo : public ::testing::TestWithParam<ListedCase> {};

TEST_P(FrameListOfThePlayedVideo, HoldsTheSamplesOfThatPinsTrack) {
  const ListedCase& c = GetParam();
  SplitterGraph g;
  ASSERT_EQ(g.Connect(PathOf(c.fixture)), S_OK);
  for (size_t output : c.connected) g.AttachSink(output);
  ComPtr<IMP4Analyzer> analyzer;
  ASSERT_EQ(g.Splitter()->QueryInterface(IID_IMP4Analyzer, analyzer.ReleaseAndGetVoidAddress()), S_OK);
  uint64_t count = 0;
  ASSERT_EQ(analyzer->BuildFrameList(&count), S_OK);
  std::vector<uint64_t> expected;
  for (const OraclePacket& p : Packets(c.fixture))
    if (p.trackID == c.track) expected.push_back(p.pos);
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(count, expected.size());
  std::vector<int32_t> display;
  for (uint64_t i = 0; i < count; ++i) {
    MP4FrameInfo f{};
    ASSERT_EQ(analyzer->GetFrameInfo(int64_t(i), &f), S_OK);
    EXPECT_EQ(uint64_t(f.offset), expected[i]) << i;
    EXPECT_EQ(f.sampleNumber, int32_t(i + 1));
    display.push_back(f.displayNumber);
  }
  // Display numbers count the listed frames alone.
  std::sort(display.begin(), display.end());
  for (size_t i = 0; i < display.size(); ++i) EXPECT_EQ(display[i], int32_t(i + 1));
}

INSTANTIATE_TEST_SUITE_P(Files, FrameListOfThePlayedVideo,
                         ::testing::Values(ListedCase{"HevcBesideH264", "h264_hevc.mp4", {0}, 1},
                                           ListedCase{"HevcBesideH264Unconnected", "h264_hevc.mp4", {}, 1},
                                           ListedCase{"TwoVideoPinsUnconnected", "two_video.mp4", {}, 1},
                                           ListedCase{"SecondVideoPinConnected", "two_video.mp4", {1}, 2},
                                           ListedCase{"BothVideoPinsConnected", "two_video.mp4", {0, 1}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- seeking ----

enum class When { Paused, Running };

struct SeekCase {
  const char* fixture;
  bool byFrame;
  When when;
};

std::string SeekCaseName(const ::testing::TestParamInfo<SeekCase>& info) {
  return test_support::FixtureTestName(info.param.fixture) + (info.param.byFrame ? "_Frames" : "_MediaTime") +
         (info.param.when == When::Paused ? "_Paused" : "_Running");
}

class GraphSeek : public ::testing::TestWithParam<SeekCase> {};

// Seeks to a few packets (or display frames) in turn; after each, every
// pin gets what the delivery makes for that seek: the stream restarts at
// the key picture before the target with a discontinuity after a new
// segment, the pictures before the target carry negative times and the
// target time 0.
TEST_P(GraphSeek, RestartsEveryPinAtTheTarget) {
  const SeekCase c = GetParam();
  SplitterGraph g;
  ASSERT_EQ(g.Connect(PathOf(c.fixture)), S_OK);
  g.AttachSinks();
  ComPtr<IMediaSeeking> keep;
  IMediaSeeking* seeking = SeekingOf(g, &keep);
  ASSERT_NE(seeking, nullptr);
  SeekRig rig(c.fixture);
  ASSERT_EQ(rig.file->result, S_OK);
  const GUID& format = c.byFrame ? TIME_FORMAT_FRAME : TIME_FORMAT_MEDIA_TIME;
  ASSERT_EQ(seeking->SetTimeFormat(&format), S_OK);
  ASSERT_EQ(rig.manager->Seeking()->SetTimeFormat(&format), S_OK);

  ASSERT_EQ(g.Pause(), S_OK);
  // Running, the first seek lands while the file is being read.
  if (c.when == When::Running) {
    ASSERT_EQ(g.Run(), S_OK);
  } else {
    ASSERT_TRUE(g.WaitForEndOfStream(kWaitMs));
  }

  // Targets: packets (or frames) a third and two thirds in, and the first.
  const int32_t videoTrack = rig.Video()->TrackID();
  std::vector<LONGLONG> targets;
  if (c.byFrame) {
    const int32_t count = rig.file->parser.GetSamplesTable().GetTrackSampleCount(videoTrack);
    targets = {count / 3, 2 * count / 3, 0};
  } else {
    std::vector<OraclePacket> video;
    for (const OraclePacket& p : Packets(c.fixture))
      if (p.trackID == videoTrack) video.push_back(p);
    for (size_t at : {video.size() / 3, 2 * video.size() / 3, size_t{0}}) {
      const MP4SampleRecord* r = rig.file->parser.GetSamplesTable().GetSamples().at(video[at].pos);
      targets.push_back(std::llround((r->decodeStart + r->compositionOffset) * 1e7));
    }
  }
  for (LONGLONG target : targets) {
    SCOPED_TRACE("target " + std::to_string(target));
    for (size_t i = 0; i < g.Splitter()->OutputCount(); ++i) g.Sink(i)->Clear();
    LONGLONG start = target;
    ASSERT_EQ(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
              S_OK);
    ASSERT_TRUE(WaitForEndOfStreamAfterFlush(g, kWaitMs));

    start = target;
    ASSERT_EQ(rig.manager->Seeking()->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr,
                                                   AM_SEEKING_NoPositioning),
              S_OK);
    rig.ReadFromRestart();
    for (size_t i = 0; i < g.Splitter()->OutputCount(); ++i) {
      SCOPED_TRACE("output " + std::to_string(i));
      const std::vector<CapturedSample> got = AfterLastFlush(g.Sink(i));
      ExpectSameSamples(got, rig.outputs[i]->samples);
      ASSERT_FALSE(got.empty());
      EXPECT_TRUE(got.front().discontinuity);
      const std::vector<std::string> events = g.Sink(i)->Events();
      const auto flushEnd = std::find(events.rbegin(), events.rend(), "EndFlush");
      ASSERT_NE(flushEnd, events.rend());
      ASSERT_NE(flushEnd, events.rbegin());
      EXPECT_EQ(*std::prev(flushEnd), "NewSegment");
    }
    const std::vector<CapturedSample> video = AfterLastFlush(g.Sink(0));
    EXPECT_TRUE(std::any_of(video.begin(), video.end(), [](const CapturedSample& s) { return s.start == 0; }));
  }
}

INSTANTIATE_TEST_SUITE_P(Seeks, GraphSeek,
                         ::testing::Values(SeekCase{"h264_aac.mp4", false, When::Paused},
                                           SeekCase{"h264_aac.mp4", false, When::Running},
                                           SeekCase{"h264_aac.mp4", true, When::Paused},
                                           SeekCase{"mpeg4_mp2.mp4", true, When::Running},
                                           SeekCase{"mpeg4_mp2.mp4", false, When::Paused},
                                           SeekCase{"h263_aac.3gp", false, When::Running}),
                         SeekCaseName);

// The sample at the stop time is not delivered: the stream ends before it.
TEST(GraphSeek, EndsBeforeTheStopSample) {
  SplitterGraph g;
  ASSERT_EQ(g.Connect(PathOf("h264_aac.mp4")), S_OK);
  g.AttachSink(0);
  ComPtr<IMediaSeeking> keep;
  IMediaSeeking* seeking = SeekingOf(g, &keep);
  SeekRig rig("h264_aac.mp4");
  std::vector<OraclePacket> video;
  for (const OraclePacket& p : Packets("h264_aac.mp4"))
    if (p.trackID == rig.Video()->TrackID()) video.push_back(p);
  ASSERT_GT(video.size(), 20u);
  const MP4SampleRecord* stopAt = rig.file->parser.GetSamplesTable().GetSamples().at(video[20].pos);
  LONGLONG start = 0, stop = std::llround((stopAt->decodeStart + stopAt->compositionOffset) * 1e7);
  ASSERT_EQ(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning),
            S_OK);
  ASSERT_EQ(g.Pause(), S_OK);
  ASSERT_EQ(g.Run(), S_OK);
  ASSERT_TRUE(g.WaitForEndOfStream(kWaitMs));
  size_t pictures = 0;
  for (const CapturedSample& s : g.Sink(0)->Samples()) {
    const int type = s.bytes.size() > 4 ? s.bytes[4] & 0x1F : 0;
    if (type != 7 && type != 8) ++pictures;  // parameter sets go in front of key pictures
  }
  EXPECT_EQ(pictures, 20u);
}

// A start past the end is refused; the graph keeps playing what it had and
// takes the next seek.
TEST(GraphSeek, StartBeyondTheDurationIsRefused) {
  SplitterGraph g;
  ASSERT_EQ(g.Connect(PathOf("h264_aac.mp4")), S_OK);
  g.AttachSinks();
  ComPtr<IMediaSeeking> keep;
  IMediaSeeking* seeking = SeekingOf(g, &keep);
  ASSERT_EQ(g.Pause(), S_OK);
  ASSERT_EQ(g.Run(), S_OK);
  ASSERT_TRUE(g.WaitForEndOfStream(kWaitMs));
  LONGLONG duration = 0;
  ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
  LONGLONG beyond = duration + 10'000'000;
  EXPECT_EQ(seeking->SetPositions(&beyond, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
            E_INVALIDARG);
  EXPECT_EQ(g.Sink(0)->Events().back(), "EndOfStream");
  g.Sink(0)->Clear();
  LONGLONG start = duration / 2;
  ASSERT_EQ(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
  ASSERT_TRUE(g.Sink(0)->WaitForEndOfStream(kWaitMs));
  EXPECT_FALSE(AfterLastFlush(g.Sink(0)).empty());
}

// Pausing from stopped starts where the last seek put the stream.
TEST(GraphSeek, PausingAgainKeepsTheLastSeek) {
  SplitterGraph g;
  ASSERT_EQ(g.Connect(PathOf("mpeg4_mp2.mp4")), S_OK);
  g.AttachSinks();
  ComPtr<IMediaSeeking> keep;
  IMediaSeeking* seeking = SeekingOf(g, &keep);
  LONGLONG start = 10'000'000;
  ASSERT_EQ(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
  ASSERT_EQ(g.Pause(), S_OK);
  ASSERT_TRUE(g.WaitForEndOfStream(kWaitMs));
  const std::vector<CapturedSample> first = g.Sink(0)->Samples();
  ASSERT_EQ(g.Stop(), S_OK);
  for (size_t i = 0; i < g.Splitter()->OutputCount(); ++i) g.Sink(i)->Clear();
  ASSERT_EQ(g.Pause(), S_OK);
  ASSERT_TRUE(g.WaitForEndOfStream(kWaitMs));
  const std::vector<CapturedSample> again = g.Sink(0)->Samples();
  ASSERT_EQ(again.size(), first.size());
  for (size_t i = 0; i < again.size(); ++i) {
    EXPECT_EQ(again[i].bytes, first[i].bytes) << i;
    EXPECT_EQ(again[i].start, first[i].start) << i;
  }
}

}  // namespace
}  // namespace mp4demux
