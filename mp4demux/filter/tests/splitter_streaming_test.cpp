// The demultiplexer playing: every sample of every pin to end of stream,
// and what it does when the file or the reader misbehaves while it plays.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "mp4demux/filter/tests/scripted_source.h"
#include "mp4demux/filter/tests/splitter_graph.h"
#include "mp4demux/tests/demux_harness.h"
#include "platform/dshow/errors.h"
#include "tests/dshow/bounded_wait.h"
#include "tests/support/test_data.h"

namespace mp4demux {
namespace {

using dshow_test::BoundedWait;
using dshow_test::CapturedSample;
using testing::ScriptedSource;
using testing::SplitterGraph;

constexpr int kWaitMs = 10000;

std::vector<uint8_t> Fixture(const std::string& name) { return test_support::ReadTestData("mp4demux/" + name); }

// What the delivery sends for each output track when fed the whole file.
std::vector<std::vector<testing::DeliveredSample>> Expected(const std::vector<uint8_t>& bytes) {
  // The same bytes go through the parser and the delivery without a filter, graph or threads. The
  // result follows the order of the output tracks, so entry i is compared with the sink on output
  // i.
  auto file = testing::Parse(bytes);
  testing::Delivery delivery(*file);
  testing::FeedInBuffersOf(delivery, 65536);
  std::vector<std::vector<testing::DeliveredSample>> out;
  for (const MP4OutputTrack& track : file->parser.GetOutputTracks())
    out.push_back(delivery.OutputOf(track.trackID)->samples);
  return out;
}

void ExpectSameSamples(const std::vector<CapturedSample>& got, const std::vector<testing::DeliveredSample>& want) {
  // Sizes must match before both lists are indexed. The assertion leaves only this helper, so a
  // caller goes on with its next output. Sync and discontinuity flags are not compared here.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("sample " + std::to_string(i));
    EXPECT_EQ(got[i].bytes, want[i].bytes);
    EXPECT_EQ(got[i].start, want[i].start);
    EXPECT_EQ(got[i].stop, want[i].stop);
  }
}

class SplitterStreaming : public ::testing::TestWithParam<const char*> {};

TEST_P(SplitterStreaming, DeliversEveryTrackToEndOfStream) {
  SplitterGraph g;
  ASSERT_EQ(g.Connect(test_support::TestDataPath(std::string("mp4demux/") + GetParam())), S_OK);
  g.AttachSinks();
  // Goes straight from stopped to Run, without a Pause by the test.
  ASSERT_EQ(g.Run(), S_OK);
  ASSERT_TRUE(g.WaitForEndOfStream(kWaitMs));
  const auto expected = Expected(Fixture(GetParam()));
  // Guards the loop below, which uses one index for both the expected tracks and the sinks.
  ASSERT_EQ(expected.size(), g.Splitter()->OutputCount());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("output " + std::to_string(i));
    ExpectSameSamples(g.Sink(i)->Samples(), expected[i]);
  }
  // End of stream alone would not tell a clean finish from an abort, which ends the streams too.
  EXPECT_EQ(g.Graph()->Count(EC_ERRORABORT), 0);
}

// Played from stopped, the filter seeks to the start: every stream comes
// from its first sample at its own times, as the delivery sends them
// unseeked (a delayed video track, pictures and AAC frames before an edit).
INSTANTIATE_TEST_SUITE_P(Fixtures, SplitterStreaming,
                         ::testing::Values("h264_aac.mp4", "mpeg4_mp2.mp4", "h263_aac.3gp", "xvid.mp4", "psp.mp4",
                                           "version1.mp4", "edit_delay.mp4", "edit_cut.mp4"),
                         [](const auto& info) { return test_support::FixtureTestName(info.param); });

TEST(SplitterStreamingState, StopAndPlayAgainDeliversTheFileAgainFromItsStart) {
  SplitterGraph g;
  ASSERT_EQ(g.Connect(test_support::TestDataPath("mp4demux/mpeg4_mp2.mp4")), S_OK);
  g.AttachSinks();
  ASSERT_EQ(g.Run(), S_OK);
  ASSERT_TRUE(g.WaitForEndOfStream(kWaitMs));
  const std::vector<CapturedSample> first = g.Sink(0)->Samples();
  ASSERT_EQ(g.Stop(), S_OK);
  // Cleared only after Stop, when the first pass is over. Both sinks need it: an end of stream
  // left from the first pass would satisfy the second wait too early.
  g.Sink(0)->Clear();
  if (g.Sink(1)) g.Sink(1)->Clear();
  ASSERT_EQ(g.Pause(), S_OK);
  ASSERT_EQ(g.Run(), S_OK);
  ASSERT_TRUE(g.WaitForEndOfStream(kWaitMs));
  const std::vector<CapturedSample> again = g.Sink(0)->Samples();
  ASSERT_EQ(again.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(again[i].bytes, first[i].bytes);
    EXPECT_EQ(again[i].start, first[i].start);
  }
}

// ---- a reader that misbehaves ----------------------------------------------

TEST(SplitterReader, FailingMidFileAbortsWithItsErrorAndEndsEveryStream) {
  const std::vector<uint8_t> bytes = Fixture("mpeg4_twos.mov");
  ComPtr<ScriptedSource> source;
  source.Attach(ScriptedSource::Create(bytes));
  SplitterGraph g;
  ASSERT_EQ(g.ConnectSource(source.Get(), source->Output()), S_OK);
  g.AttachSinks();
  // Set after connecting, so the reads made while connecting are not affected. The failure lies at
  // byte 131072, two buffers of 65536 into the file.
  source->failAt = 2 * 65536;
  ASSERT_EQ(g.Run(), S_OK);
  ASSERT_TRUE(g.WaitForEndOfStream(kWaitMs));
  // The event is waited for separately, as it need not have arrived by the time the sinks see end
  // of stream.
  ASSERT_TRUE(BoundedWait([&] { return g.Graph()->Count(EC_ERRORABORT) == 1; }, kWaitMs));
  for (const auto& e : g.Graph()->Events()) {
    if (e.code == EC_ERRORABORT) {
      // The first parameter of EC_ERRORABORT carries the HRESULT, which must be the reader's own
      // error and not a general one.
      EXPECT_EQ(HRESULT(e.param1), source->failure);
    }
  }
  const auto expected = Expected(bytes);
  EXPECT_LT(g.Sink(0)->SampleCount(), expected[0].size()) << "the samples past the failure are not invented";
}

TEST(SplitterReader, FileGrowingWhileReadIsReadToItsNewLength) {
  // Past the samples, the file goes on growing (a 'free' box appended):
  // the reading follows the length the source reports after every buffer.
  std::vector<uint8_t> bytes = Fixture("mpeg4_mp2.mp4");
  // The original length, which is all the source shows at first.
  const size_t seen = bytes.size();
  const uint32_t tail = 3 * 65536;
  // A box starts with its size as four bytes, highest first, and the size includes the 8-byte
  // header. Here tail is 196608, or 0x00030000, so the bytes are 00 03 00 00; after the type, the
  // resize adds the remaining 196600 zero bytes.
  for (int shift : {24, 16, 8, 0}) bytes.push_back(uint8_t(tail >> shift));
  for (char c : std::string("free")) bytes.push_back(uint8_t(c));
  bytes.resize(seen + tail, 0);
  ComPtr<ScriptedSource> source;
  source.Attach(ScriptedSource::Create(bytes));
  // Set before connecting, so the splitter connects to a file of the old length.
  source->visible = LONGLONG(seen);
  SplitterGraph g;
  ASSERT_EQ(g.ConnectSource(source.Get(), source->Output()), S_OK);
  g.AttachSinks();
  // The growth is armed only after connecting and takes effect after one read, so it happens
  // during playback.
  source->resizeTo = LONGLONG(bytes.size());
  source->resizeAfterReads = 1;
  ASSERT_EQ(g.Run(), S_OK);
  ASSERT_TRUE(g.WaitForEndOfStream(kWaitMs));
  // Reading reached the new end, 196608 bytes past the length seen at connection.
  EXPECT_EQ(source->readEnd.load(), LONGLONG(bytes.size()));
  // The appended box holds no samples, so the sink must get exactly what the unextended fixture
  // gives.
  ExpectSameSamples(g.Sink(0)->Samples(), Expected(Fixture("mpeg4_mp2.mp4"))[0]);
}

TEST(SplitterReader, FileShrinkingWhilePlayingEndsTheStreams) {
  const std::vector<uint8_t> bytes = Fixture("mpeg4_twos.mov");
  ComPtr<ScriptedSource> source;
  source.Attach(ScriptedSource::Create(bytes));
  SplitterGraph g;
  ASSERT_EQ(g.ConnectSource(source.Get(), source->Output()), S_OK);
  g.AttachSinks();
  // Two thirds of the file vanish after one read. The division rounds down, and the check of
  // readEnd below repeats it so that both agree to the byte.
  source->resizeTo = LONGLONG(bytes.size() / 3);
  source->resizeAfterReads = 1;
  ASSERT_EQ(g.Run(), S_OK);
  ASSERT_TRUE(g.WaitForEndOfStream(kWaitMs));
  // Only a shorter stream is required here; unlike the failing read, no event is checked.
  EXPECT_LT(g.Sink(0)->SampleCount(), Expected(bytes)[0].size());
  EXPECT_EQ(source->readEnd.load(), LONGLONG(bytes.size() / 3));
}

// ---- stopping and listing while playing --------------------------------------

TEST(SplitterControl, StopWithHeldSinksReturnsWithinASecond) {
  SplitterGraph g;
  ASSERT_EQ(g.Connect(test_support::TestDataPath("mp4demux/h264_aac.mp4")), S_OK);
  g.AttachSinks();
  // Closed before Run, so that the first delivery to a sink already blocks.
  g.Sink(0)->CloseGate();
  g.Sink(1)->CloseGate();
  ASSERT_EQ(g.Run(), S_OK);
  // Either sink may be reached first, and one held delivery is enough. If sink 0 gets nothing, its
  // whole limit passes before sink 1 is looked at.
  ASSERT_TRUE(g.Sink(0)->WaitForGatedReceive(kWaitMs) || g.Sink(1)->WaitForGatedReceive(kWaitMs));
  // Let the reading run into the held sinks.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto begin = std::chrono::steady_clock::now();
  // The gates are still closed during Stop, so it has to return although deliveries are held. They
  // are opened only after the time has been measured.
  EXPECT_EQ(g.Stop(), S_OK);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
  g.Sink(0)->OpenGate();
  g.Sink(1)->OpenGate();
}

TEST(SplitterControl, FrameListWhilePlayingEqualsTheListAtConnection) {
  SplitterGraph g;
  ASSERT_EQ(g.Connect(test_support::TestDataPath("mp4demux/h264_aac.mp4")), S_OK);
  ComPtr<IMP4Analyzer> analyzer;
  ASSERT_EQ(g.Splitter()->QueryInterface(IID_IMP4Analyzer, analyzer.ReleaseAndGetVoidAddress()), S_OK);
  // EXPECT is used because ASSERT returns without a value and cannot stand in a lambda that
  // returns one. An empty list would pass these checks, hence the separate test of `before`.
  auto list = [&] {
    uint64_t count = 0;
    EXPECT_EQ(analyzer->BuildFrameList(&count), S_OK);
    std::vector<MP4FrameInfo> frames(count);
    for (uint64_t i = 0; i < count; ++i) EXPECT_EQ(analyzer->GetFrameInfo(int64_t(i), &frames[i]), S_OK);
    return frames;
  };
  // The reference list is built before any sink is attached and before playback.
  const std::vector<MP4FrameInfo> before = list();
  ASSERT_FALSE(before.empty());
  g.AttachSinks();
  // Holding sink 0 keeps the graph in mid-stream while the second list is built. A third list
  // after end of stream shows that playing to the end changes nothing either.
  g.Sink(0)->CloseGate();
  ASSERT_EQ(g.Run(), S_OK);
  ASSERT_TRUE(g.Sink(0)->WaitForGatedReceive(kWaitMs));
  EXPECT_EQ(list(), before);
  g.Sink(0)->OpenGate();
  ASSERT_TRUE(g.WaitForEndOfStream(kWaitMs));
  EXPECT_EQ(list(), before);
}

// ---- tearing the graph down ---------------------------------------------------

// What happens to the graph before it goes away.
struct TeardownCase {
  const char* name;
  // A plain function pointer, so the cases must be lambdas without captures. An ASSERT that fails
  // inside one leaves just the lambda, not the test that called it.
  void (*drive)(SplitterGraph& g);
};

class SplitterTeardown : public ::testing::TestWithParam<TeardownCase> {};

// Once the graph is gone nothing holds the splitter, a sink, the input ring
// or an output pin's allocator any more: no connection, queued sample,
// sample wrapping the ring or retired pin keeps one alive, so the
// reference the test kept is the last.
TEST_P(SplitterTeardown, LeavesNoReferenceOnTheSplitterTheSinksOrTheAllocators) {
  // Declared outside the block so that these references outlive `g`, whose destructor runs at the
  // closing brace.
  ComPtr<CMP4SplitterFilter> splitter;
  std::vector<ComPtr<dshow_test::CaptureSink>> sinks;
  ComPtr<IMemAllocator> ring;
  std::vector<ComPtr<IMemAllocator>> outputAllocators;
  {
    SplitterGraph g;
    ASSERT_EQ(g.Connect(test_support::TestDataPath("mp4demux/h264_aac.mp4")), S_OK);
    g.AttachSinks();
    GetParam().drive(g);
    // Taken after `drive`, because a case may replace pins and sinks; the ones examined are those
    // in place when the graph goes away.
    splitter = g.Splitter();
    ring = static_cast<IMemAllocator*>(g.Splitter()->InputPin()->Ring());
    for (size_t i = 0; i < g.Splitter()->OutputCount(); ++i) {
      if (g.Sink(i)) sinks.emplace_back(g.Sink(i));
      // An output pin without an allocator is left out, and the comparison with the number of
      // sinks below would show it.
      if (IMemAllocator* allocator = g.Splitter()->Output(i)->Pin()->Allocator())
        outputAllocators.emplace_back(allocator);
    }
  }
  ASSERT_FALSE(sinks.empty());
  ASSERT_TRUE(ring);
  EXPECT_EQ(outputAllocators.size(), sinks.size());
  // Detach gives up the pointer without releasing it, so the explicit Release returns the count
  // that remains: 0 means the test held the last reference. The splitter goes first, since its
  // pins may hold the ring and the allocators for as long as it lives.
  EXPECT_EQ(splitter.Detach()->Release(), 0u) << "the splitter outlives its graph";
  for (auto& sink : sinks) EXPECT_EQ(sink.Detach()->Release(), 0u) << "a sink outlives its graph";
  EXPECT_EQ(ring.Detach()->Release(), 0u) << "the input ring outlives its graph";
  for (auto& allocator : outputAllocators)
    EXPECT_EQ(allocator.Detach()->Release(), 0u) << "an output pin's allocator outlives its graph";
}

INSTANTIATE_TEST_SUITE_P(
    States, SplitterTeardown,
    ::testing::Values(TeardownCase{"Connected", [](SplitterGraph&) {}},
                      TeardownCase{"Paused", [](SplitterGraph& g) { ASSERT_EQ(g.Pause(), S_OK); }},
                      TeardownCase{"PlayedToEndOfStream",
                                   [](SplitterGraph& g) {
                                     ASSERT_EQ(g.Run(), S_OK);
                                     ASSERT_TRUE(g.WaitForEndOfStream(kWaitMs));
                                   }},
                      TeardownCase{"RunningIntoHeldSinks",
                                   [](SplitterGraph& g) {
                                     // The gates are never opened again in this case, so the
                                     // graph's destructor has to stop and disconnect while the
                                     // sinks are still held.
                                     g.Sink(0)->CloseGate();
                                     g.Sink(1)->CloseGate();
                                     ASSERT_EQ(g.Run(), S_OK);
                                     ASSERT_TRUE(g.Sink(0)->WaitForGatedReceive(kWaitMs) ||
                                                 g.Sink(1)->WaitForGatedReceive(kWaitMs));
                                   }},
                      TeardownCase{"InputReconnected",
                                   [](SplitterGraph& g) {
                                     // The first pins are dropped and new ones made.
                                     ASSERT_EQ(g.SourcePin()->Disconnect(), S_OK);
                                     // Each Disconnect clears only its own pin's side, so both
                                     // ends are called.
                                     ASSERT_EQ(g.Splitter()->GetPin(0)->Disconnect(), S_OK);
                                     // Joins the same source pin again; SplitterGraph::Connect
                                     // would load the file into a new source.
                                     ASSERT_EQ(g.SourcePin()->Connect(g.Splitter()->GetPin(0), nullptr), S_OK);
                                     // The new output pins start without sinks. The new sinks
                                     // replace the old ones in their slots, which drops the
                                     // graph's references to the old.
                                     g.AttachSinks();
                                     ASSERT_EQ(g.Run(), S_OK);
                                     ASSERT_TRUE(g.WaitForEndOfStream(kWaitMs));
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mp4demux
