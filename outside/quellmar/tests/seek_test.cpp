/*
 * Seeks through the IMediaSeeking interface of the first output pin and checks the samples and
 * events that reach the capture sinks. A fake index made from a fixture's known pictures is
 * attached to the filter and also supplies the expected results. The order of calls matters:
 * connect, attach sinks, set the index, choose the time format, then set the position, because
 * picture numbers are accepted as a format only while an index is attached. A seek in a running
 * graph leaves samples of the earlier pass in the sink, so the helpers look behind the last flush.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <string>
#include <vector>

#include "outside/quellmar/tests/index_fake.h"
#include "outside/quellmar/tests/quellmar_graph.h"
#include "platform/dshow/errors.h"
#include "tests/support/test_data.h"

namespace quellmar::testing {
namespace {

using namespace test_support;

enum class Pick { First, FirstP, FirstB, SecondI, LeadingB, Last };

struct SeekCase {
  const char* fixture;
  bool h264;
  Pick pick;
  bool running;
};

std::string NameOf(const SeekCase& c) {
  // The names stand in the order of the Pick values, which index this array.
  static const char* kPicks[] = {"First", "FirstP", "FirstB", "SecondI", "LeadingB", "Last"};
  return FixtureTestName(c.fixture) + "_" + kPicks[int(c.pick)] + (c.running ? "_Running" : "_Paused");
}

// The display number of the picked picture.
int32_t NumberOf(const std::vector<FakeEntry>& entries, Pick pick) {  // NOLINT(misc-no-recursion)
  // Finds a picture of the given type in file order after passing over skip others. The count
  // drops only on a type match, so skip 1 returns the second one. The result is -1 when there are
  // too few.
  auto firstOf = [&](const char* type, size_t skip) {
    for (const FakeEntry& e : entries)
      if (e.type == type && skip-- == 0) return e.entry.number;
    return int32_t{-1};
  };
  switch (pick) {
    case Pick::First: return 0;
    case Pick::FirstP: return firstOf("P", 0);
    case Pick::FirstB: return firstOf("B", 0);
    case Pick::SecondI: return std::max(firstOf("I", 1), firstOf("IDR", 1));
    case Pick::LeadingB: {
      // A B picture after the second intra picture in the file that is
      // shown before it: it refers to the GOP before.
      const int32_t intra = NumberOf(entries, Pick::SecondI);
      // Set once the loop reaches the second intra picture. In the file order I0 P3 B1 B2 I6 B4 B5
      // that picture is 6, so B1 and B2 are passed over and 4 is returned.
      bool past = false;
      for (const FakeEntry& e : entries) {
        past = past || e.entry.number == intra;
        if (past && e.type == "B" && e.entry.number < intra) return e.entry.number;
      }
      return -1;
    }
    // Display numbers run from 0 without gaps, so the last one is the count less one.
    case Pick::Last: return static_cast<int32_t>(entries.size()) - 1;
  }
  return -1;
}

ComPtr<IMediaSeeking> SeekingOf(QuellmarGraph& graph) {
  ComPtr<IMediaSeeking> seeking;
  graph.Output(0)->QueryInterface(IID_IMediaSeeking, seeking.ReleaseAndGetVoidAddress());
  return seeking;
}

ComPtr<IQuellmarIndex> IndexSlotOf(QuellmarGraph& graph) {
  ComPtr<IQuellmarIndex> slot;
  graph.Filter()->NonDelegatingQueryInterface(IQuellmarIndex::iid, slot.ReleaseAndGetVoidAddress());
  return slot;
}

// The samples after the last flush.
std::vector<dshow_test::CapturedSample> SamplesOfLastPass(dshow_test::CaptureSink* sink) {
  const auto events = sink->Events();
  auto samples = sink->Samples();
  // Counts samples along the event list and notes the count at each EndFlush. For Sample, Sample,
  // EndFlush, Sample the value kept is 2, so the first two samples are dropped. Without a flush it
  // stays 0 and all samples remain.
  size_t before = 0, counted = 0;
  for (const std::string& e : events) {
    if (e == "Sample") ++counted;
    if (e == "EndFlush") before = counted;
  }
  samples.erase(samples.begin(), samples.begin() + static_cast<ptrdiff_t>(std::min(before, samples.size())));
  return samples;
}

// The end of stream of the pass after the last flush (a pass before the
// seek may have ended already).
bool WaitForEndOfLastPass(dshow_test::CaptureSink* sink, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    const auto events = sink->Events();
    const auto flush = std::find(events.rbegin(), events.rend(), "EndFlush");
    const auto end = std::find(events.rbegin(), events.rend(), "EndOfStream");
    // Both iterators run backwards, so the smaller one is the later event. Without a flush in the
    // list, flush equals rend and any end of stream counts.
    if (end != events.rend() && end < flush) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

class SeekTest : public ::testing::TestWithParam<SeekCase> {};

TEST_P(SeekTest, PicturePositionPutsThatPictureAtTimeZeroAfterPreroll) {
  const SeekCase& c = GetParam();
  const std::vector<FakeEntry> entries = EntriesOf(c.fixture, c.h264);
  const int32_t n = NumberOf(entries, c.pick);
  ASSERT_GE(n, 0);
  const auto target = std::find_if(entries.begin(), entries.end(), [&](auto& e) { return e.entry.number == n; });
  ASSERT_NE(target, entries.end());

  QuellmarGraph graph;
  ASSERT_EQ(graph.Connect(TestDataPath(c.fixture)), S_OK);
  graph.AttachSinks();
  ASSERT_EQ(IndexSlotOf(graph)->SetIndex(MakeFakeIndex(entries).Get()), S_OK);
  ComPtr<IMediaSeeking> seeking = SeekingOf(graph);
  ASSERT_EQ(seeking->IsFormatSupported(&TIME_FORMAT_FRAME), S_OK);
  ASSERT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  LONGLONG duration = 0;
  EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
  EXPECT_EQ(duration, static_cast<LONGLONG>(entries.size()));
  // Waiting for two samples makes sure that a pass is under way when the seek arrives.
  if (c.running) {
    ASSERT_EQ(graph.Run(), S_OK);
    ASSERT_TRUE(graph.Sink(0)->WaitForCount(2, 5000));
  }
  LONGLONG position = n;
  ASSERT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, 0), S_OK);
  // Here the position is set before the graph first leaves the stopped state. The sink is expected
  // to receive the entire pass while paused, as Run is not called.
  if (!c.running) {
    ASSERT_EQ(graph.Pause(), S_OK);
  }
  ASSERT_TRUE(WaitForEndOfLastPass(graph.Sink(0), 10000));

  const auto samples = SamplesOfLastPass(graph.Sink(0));
  ASSERT_FALSE(samples.empty());
  EXPECT_TRUE(samples.front().sync);
  const auto zero = std::find_if(samples.begin(), samples.end(),
                                 [](auto& s) { return s.timeResult == S_OK && s.start == 0 && !s.preroll; });
  ASSERT_NE(zero, samples.end());
  // The byte size ties the sample at time zero to the index entry of the target.
  EXPECT_EQ(zero->bytes.size(), target->size);
  for (auto s = samples.begin(); s != samples.end(); ++s) EXPECT_EQ(s->preroll, s->start < 0);
  // Every picture from the target on comes exactly once, each at its own
  // time: a counter of shown pictures stays on the right picture.
  std::vector<REFERENCE_TIME> shown;
  for (const auto& s : samples)
    if (!s.preroll) shown.push_back(s.start);
  std::sort(shown.begin(), shown.end());
  // With 50 pictures and target 12, 38 are shown: the target and those displayed after it. Preroll
  // samples were left out above.
  EXPECT_EQ(shown.size(), entries.size() - static_cast<size_t>(n));
  EXPECT_EQ(std::adjacent_find(shown.begin(), shown.end()), shown.end());
  EXPECT_EQ(graph.Sink(0)->Events().front(), "NewSegment");

  // Valid numbers end at the count less one, so the count itself is the first value refused.
  LONGLONG past = static_cast<LONGLONG>(entries.size());
  EXPECT_EQ(seeking->SetPositions(&past, AM_SEEKING_AbsolutePositioning, nullptr, 0), E_INVALIDARG);
}

// Gives 52 cases: four fixtures with five picks, and two open GOP fixtures with three, each both
// paused and running.
std::vector<SeekCase> Cases() {
  std::vector<SeekCase> cases;
  // Fixtures whose every video packet has its own position and time.
  for (auto [fixture, h264] : {std::pair{"ts_mpeg2_mp2.ts", false}, std::pair{"ts_h264_aac.ts", true},
                               std::pair{"m2ts_h264_ac3.m2ts", true}, std::pair{"ts_mpeg2_ac3.ts", false}})
    for (Pick pick : {Pick::First, Pick::FirstP, Pick::FirstB, Pick::SecondI, Pick::Last}) {
      for (bool running : {false, true}) cases.push_back({fixture, h264, pick, running});
    }
  // LeadingB is paired with these files alone. Where no B picture follows the second intra picture
  // and is shown before it, NumberOf returns -1 and the test stops at its first assertion.
  for (auto [fixture, h264] : {std::pair{"ts_mpeg2_open_gop.ts", false}, std::pair{"ts_h264_open_gop.ts", true}})
    for (Pick pick : {Pick::SecondI, Pick::LeadingB, Pick::Last}) {
      for (bool running : {false, true}) cases.push_back({fixture, h264, pick, running});
    }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SeekTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return NameOf(info.param); });

// An index's times need not start at 0 (an index built with a base time,
// or whose first picture in the file is not the first shown): audio after
// a seek is on the index's time line too, the target picture at 0.
TEST(SeekAudioTimeTest, AudioAfterAPictureSeekIsTimedAgainstTheTargetPicture) {
  const std::string fixture = "ts_mpeg2_mp2.ts";
  std::vector<FakeEntry> entries = EntriesOf(fixture, false);
  // Moves the whole index by 100 seconds, in units of 100 ns. The shift must cancel out in the
  // sample times.
  for (FakeEntry& e : entries) e.entry.time += 10 * 10'000'000LL;
  const int32_t n = NumberOf(entries, Pick::SecondI);
  const auto target = std::find_if(entries.begin(), entries.end(), [&](auto& e) { return e.entry.number == n; });
  ASSERT_NE(target, entries.end());

  // The oracle's presentation times: the target picture's and the audio's.
  const auto rows = ReadCsv(fixture + ".packets.csv");
  const auto types = CsvColumn(rows, "codec_type");
  const auto pts = CsvColumn(rows, "pts");
  const auto pos = CsvColumn(rows, "pos");
  int64_t targetPts = -1;
  std::vector<int64_t> audioPts;
  for (size_t i = 0; i < types.size(); ++i) {  // the columns leave the header row out
    if (types[i] == "audio") audioPts.push_back(std::stoll(pts[i]));
    // A packet can have an empty position, which stoll would reject with an exception, so that is
    // checked first.
    if (types[i] == "video" && !pos[i].empty() && std::stoll(pos[i]) == target->entry.offset)
      targetPts = std::stoll(pts[i]);
  }
  ASSERT_GE(targetPts, 0);

  QuellmarGraph graph;
  ASSERT_EQ(graph.Connect(TestDataPath(fixture)), S_OK);
  ASSERT_EQ(graph.OutputCount(), 2u);
  graph.AttachSinks();
  ASSERT_EQ(IndexSlotOf(graph)->SetIndex(MakeFakeIndex(entries).Get()), S_OK);
  ComPtr<IMediaSeeking> seeking = SeekingOf(graph);
  ASSERT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  LONGLONG position = n;
  ASSERT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, 0), S_OK);
  // The position was set while the graph was stopped, so the first pass already begins at the
  // target.
  ASSERT_EQ(graph.Pause(), S_OK);
  ASSERT_EQ(graph.Run(), S_OK);
  ASSERT_TRUE(graph.WaitForEndOfStream(10000));

  const auto audio = graph.Sink(1)->Samples();
  ASSERT_FALSE(audio.empty());
  for (const auto& sample : audio) {
    // Audio samples carry a start time only.
    ASSERT_EQ(sample.timeResult, VFW_S_NO_STOP_TIME);
    EXPECT_EQ(sample.preroll, sample.start < 0);
    // Some audio frame of the oracle starts at this time, within rounding.
    const bool found = std::any_of(audioPts.begin(), audioPts.end(), [&](int64_t a) {
      // Time stamps count at 90 kHz and sample times in 100 ns, hence the factor 1000 / 9: a
      // distance of 3600 ticks becomes 400000. The division drops the fraction, which the
      // tolerance of 2 units absorbs. Audio before the target gives a negative time.
      return std::llabs((a - targetPts) * 1000 / 9 - sample.start) <= 2;
    });
    EXPECT_TRUE(found) << "audio sample at " << sample.start;
  }
}

TEST(SeekWithoutIndexTest, PicturePositionsAreRefusedAndTheStartAlwaysRestarts) {
  QuellmarGraph graph;
  ASSERT_EQ(graph.Connect(TestDataPath("ts_mpeg2_mp2.ts")), S_OK);
  graph.AttachSinks();
  ComPtr<IMediaSeeking> seeking = SeekingOf(graph);
  // S_FALSE is a success code, so the test compares the exact value instead of using SUCCEEDED.
  EXPECT_EQ(seeking->IsFormatSupported(&TIME_FORMAT_FRAME), S_FALSE);
  EXPECT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), E_INVALIDARG);
  // Five seconds in units of 100 ns. Without an index there is nothing to turn this time into a
  // place in the file, while position 0 needs no lookup.
  LONGLONG position = 5 * 10'000'000LL;
  EXPECT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, 0), E_FAIL);
  position = 0;
  EXPECT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, 0), S_OK);
}

TEST(SeekByteTest, ProgressInBytesReachesTheFileLength) {
  QuellmarGraph graph;
  ASSERT_EQ(graph.Connect(TestDataPath("ps_mp2.vob")), S_OK);
  graph.AttachSinks();
  ComPtr<IMediaSeeking> seeking = SeekingOf(graph);
  ASSERT_EQ(seeking->IsFormatSupported(&TIME_FORMAT_BYTE), S_OK);
  ASSERT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_BYTE), S_OK);
  // Starting at -1 keeps a position that was never written from matching the length.
  LONGLONG length = 0, current = -1;
  ASSERT_EQ(seeking->GetDuration(&length), S_OK);
  EXPECT_EQ(length, static_cast<LONGLONG>(ReadTestData("ps_mp2.vob").size()));
  ASSERT_EQ(graph.Run(), S_OK);
  ASSERT_TRUE(graph.WaitForEndOfStream(10000));
  ASSERT_EQ(seeking->GetCurrentPosition(&current), S_OK);
  EXPECT_EQ(current, length);
}

struct BadIndexCase {
  const char* name;
  // Added to the file offset of each index entry.
  int64_t offsetShift;
};

class BadIndexTest : public ::testing::TestWithParam<BadIndexCase> {};

TEST_P(BadIndexTest, AnIndexOfAnotherFileIsRefusedOrFailsTheSeek) {
  std::vector<FakeEntry> entries = EntriesOf("ts_mpeg2_mp2.ts", false);
  for (FakeEntry& e : entries) e.entry.offset += GetParam().offsetShift;
  QuellmarGraph graph;
  ASSERT_EQ(graph.Connect(TestDataPath("ts_mpeg2_mp2.ts")), S_OK);
  const HRESULT attached = IndexSlotOf(graph)->SetIndex(MakeFakeIndex(entries).Get());
  // Two outcomes are accepted. Either SetIndex refuses the index and picture numbers stay
  // unavailable, or it takes the index and the seek itself fails with E_FAIL.
  if (FAILED(attached)) {
    EXPECT_EQ(attached, E_INVALIDARG);
    ComPtr<IMediaSeeking> seeking = SeekingOf(graph);
    EXPECT_EQ(seeking->IsFormatSupported(&TIME_FORMAT_FRAME), S_FALSE);
    return;
  }
  ComPtr<IMediaSeeking> seeking = SeekingOf(graph);
  ASSERT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  LONGLONG position = NumberOf(entries, Pick::SecondI);
  EXPECT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, 0), E_FAIL);
}

// A shift of 7 is less than the 188 bytes of a transport packet, so the moved offsets no longer
// fall on the packet starts they came from.
INSTANTIATE_TEST_SUITE_P(Offsets, BadIndexTest,
                         ::testing::Values(BadIndexCase{"PastTheEnd", 100'000'000}, BadIndexCase{"BetweenPackets", 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IndexSlotTest, AnIndexWithATimeNoStreamCanHaveIsRefused) {
  // The two extremes would overflow in ordinary arithmetic, such as taking the difference of two
  // times.
  for (const int64_t time : {INT64_MIN, INT64_MAX}) {
    std::vector<FakeEntry> entries = EntriesOf("ts_mpeg2_mp2.ts", false);
    // One bad entry is enough to have the whole index refused.
    entries[1].entry.time = time;
    QuellmarGraph graph;
    ASSERT_EQ(graph.Connect(TestDataPath("ts_mpeg2_mp2.ts")), S_OK);
    EXPECT_EQ(IndexSlotOf(graph)->SetIndex(MakeFakeIndex(entries).Get()), E_INVALIDARG) << time;
  }
}

TEST(IndexSlotTest, NullDetachesTheIndex) {
  QuellmarGraph graph;
  ASSERT_EQ(graph.Connect(TestDataPath("ts_mpeg2_mp2.ts")), S_OK);
  ComPtr<IQuellmarIndex> slot = IndexSlotOf(graph);
  ASSERT_EQ(slot->SetIndex(MakeFakeIndex(EntriesOf("ts_mpeg2_mp2.ts", false)).Get()), S_OK);
  ComPtr<IMediaSeeking> seeking = SeekingOf(graph);
  ASSERT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  // The index is removed while picture numbers are the chosen format. The format has to fall back
  // to media time, or later positions would be read as picture numbers with no index to look them
  // up in.
  ASSERT_EQ(slot->SetIndex(nullptr), S_OK);
  EXPECT_EQ(seeking->IsFormatSupported(&TIME_FORMAT_FRAME), S_FALSE);
  GUID format{};
  EXPECT_EQ(seeking->GetTimeFormat(&format), S_OK);
  EXPECT_EQ(format, TIME_FORMAT_MEDIA_TIME);
}

}  // namespace
}  // namespace quellmar::testing
