// The Times Dynamics curves collected from the store: against FFmpeg's time
// stamps of the fixtures, and on built stores for the interleave partner,
// the counter wrap and the modes that collect nothing.

#include "analyser/shell/time_series.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyser/shell/multiplex_fields.h"
#include "analyser/shell/stream_table.h"
#include "analyser/shell/transport_checks.h"
#include "analyser/shell/tests/parsed_fixture.h"
#include "analyser/shell/tests/store_builder.h"
#include "spl/ps/ps_time_stamp.h"
#include "tests/support/test_data.h"

namespace {

using shell_test::ParsedFixture;
using shell_test::DtsOnly;
using shell_test::Pts;
using shell_test::PtsDts;
using shell_test::StoreBuilder;

constexpr auto kPS = CAnalysisSession::kStreamProgram;

// The differences between consecutive DTS (PTS when there is none) of the
// video packets FFmpeg dates from their PES headers: those with a PTS and a
// position (FFmpeg guesses the PTS of the others).
std::vector<int64_t> FfprobeTimeSteps(const std::string& fixture, const std::string& streamIndex) {
  const auto rows = test_support::ReadCsv(fixture + ".packets.csv");
  const auto streams = test_support::CsvColumn(rows, "stream_index");
  const auto pts = test_support::CsvColumn(rows, "pts");
  const auto dts = test_support::CsvColumn(rows, "dts");
  const auto pos = test_support::CsvColumn(rows, "pos");
  std::vector<int64_t> times;
  for (size_t i = 0; i < pts.size(); ++i)
    if (streams[i] == streamIndex && !pts[i].empty() && !pos[i].empty()) times.push_back(std::stoll(dts[i].empty() ? pts[i] : dts[i]));
  std::vector<int64_t> steps;
  // Starts at the second time, so n times give n - 1 steps, and none or one give an empty result.
  for (size_t i = 1; i < times.size(); ++i) steps.push_back(times[i] - times[i - 1]);
  return steps;
}

class TimeStepsFixture : public testing::TestWithParam<const char*> {};

// FFmpeg's index of the table's stream: a transport stream's PID is FFmpeg's
// id, a program stream's stream id that with 0x100 added.
std::string FfprobeIndexOf(const std::string& fixture, const StreamEntry& s, bool transport) {
  // Stream id 0xE0 of a program stream is looked up as 0x1e0, PID 0x100 of a transport stream as
  // it stands. The index found selects the rows of the packet listing.
  const auto rows = test_support::ReadCsv(fixture + ".streams.csv");
  const auto ids = test_support::CsvColumn(rows, "id");
  const auto indexes = test_support::CsvColumn(rows, "index");
  for (size_t i = 0; i < ids.size(); ++i)
    if (std::stoi(ids[i], nullptr, 16) == (transport ? s.key : 0x100 + s.streamId)) return indexes[i];
  // Records the failure and carries on, because a fatal assertion cannot be used in a function
  // that returns a value.
  ADD_FAILURE() << "no such stream";
  return "";
}

TEST_P(TimeStepsFixture, DynamicPtsDtsGivesTheStepsOfFfprobesVideoTimeStamps) {
  ParsedFixture parsed(GetParam());
  const StreamTable table = BuildStreamTable(parsed.store, parsed.Kind());
  ASSERT_FALSE(table.entries.empty());
  const StreamEntry& video = table.entries[0];
  // The query below takes the first entry as the video, so a fixture that lists another stream
  // first must fail here.
  ASSERT_EQ(video.streamId, 0xE0);
  const bool transport = parsed.Kind() == CAnalysisSession::kStreamTransport;
  TimesQuery query;
  query.kind = parsed.Kind();
  query.mode = TimesMode::kDynamicPtsDts;
  // The table's entry becomes the query's stream: the key is the PID in transport streams and the
  // stream id in the others.
  query.base = TimesStream{video.key, video.streamId, video.subStreamId};
  const CTimeSeries series = CollectTimeSeries(parsed.store, query);
  const std::vector<int64_t> expected = FfprobeTimeSteps(GetParam(), FfprobeIndexOf(GetParam(), video, transport));
  EXPECT_EQ(series.deltas, expected);
  // Must come before the extremes below, since std::max_element of an empty range gives an end
  // iterator that may not be dereferenced.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(series.maximum, *std::max_element(expected.begin(), expected.end()));
  EXPECT_EQ(series.minimum, *std::min_element(expected.begin(), expected.end()));
  // Each point refers to the packet that carries the time stamp. In transport streams too that is
  // the PES packet, not the transport packet around it.
  const int32_t packetKind = query.kind == CAnalysisSession::kStreamSystem ? kKindSSPacket : kKindPSPesPacket;
  for (int64_t element : series.elements) EXPECT_EQ(parsed.store.GetKind(element), packetKind);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TimeStepsFixture, testing::Values("ps_mp2.vob", "ps_two_video.mpg", "sys_mpeg1.mpg", "ts_mpeg2_mp2.ts",
                                                                "ts_h264_aac.ts", "ts_two_programs.ts"),
                         [](const auto& info) { return test_support::FixtureTestName(info.param); });

// Two ways to the same steps are compared: the curve, filtered here, and the interval report of
// the transport checks. Both name a step by an element and a delta, so the pairs must agree in
// order and value.
TEST(DynamicSteps, PcrStepsAreTheDifferencesOfTheBasePidsPcrs) {
  ParsedFixture parsed("ts_pcrgap.ts");
  TimesQuery q;
  q.kind = parsed.Kind();
  q.mode = TimesMode::kDynamicPcr;
  q.base = TimesStream{0x100, 0xE0, 0};
  const CTimeSeries pcr = CollectTimeSeries(parsed.store, q);
  ASSERT_GT(pcr.Count(), 10);
  // The report's gaps are the steps above 9000.
  std::vector<std::pair<int64_t, int64_t>> above;
  // Strictly above: a step of exactly 9000 is not a gap.
  for (int64_t i = 0; i < pcr.Count(); ++i)
    if (pcr.Delta(i) > 9000) above.emplace_back(pcr.Element(i), pcr.Delta(i));
  std::vector<std::pair<int64_t, int64_t>> reported;
  for (const PcrStep& s : CheckPcrIntervals(parsed.store, std::vector<uint16_t>{0x100})) reported.emplace_back(s.element, s.delta);
  EXPECT_EQ(above, reported);
  // Only the start of the text is compared, as the time after it depends on the fixture.
  EXPECT_EQ(PointReadout(*parsed.store.GetElement(pcr.Element(0)), true, pcr.Delta(0)).substr(0, 5), "PCR: ");
  // Only the PID changes; that alone decides whose PCRs are taken, and an empty series is the
  // answer when there are none.
  q.base.pid = 0x101;
  EXPECT_EQ(CollectTimeSeries(parsed.store, q).Count(), 0) << "no PCR on the audio PID";
}

// The mode is not set, so this also relies on a new query measuring the interleave. Each point is
// recomputed from the two packets it names, which ties the delta to both elements.
TEST(Interleave, TransportStreamsMeasureVideoAgainstAudioOfTheirOwnPids) {
  ParsedFixture parsed("ts_mpeg2_mp2.ts");
  TimesQuery q;
  q.kind = parsed.Kind();
  q.base = TimesStream{0x100, 0xE0, 0};
  q.complementary = TimesStream{0x101, 0xC0, 0};
  const CTimeSeries s = CollectTimeSeries(parsed.store, q);
  ASSERT_GT(s.Count(), 10);
  for (int64_t i = 0; i < s.Count(); ++i) {
    const auto* base = PesPacketOf(*parsed.store.GetElement(s.Element(i)));
    const auto* partner = PesPacketOf(*parsed.store.GetElement(s.Partner(i)));
    ASSERT_TRUE(base && partner);
    EXPECT_EQ(base->stream_id, 0xE0);
    EXPECT_EQ(partner->stream_id, 0xC0);
    // The base counts with its DTS where it has one and otherwise with its PTS. The delta is base
    // minus partner, so it is positive when the video time is the later one.
    EXPECT_EQ(s.Delta(i), SPL_PS::TimeStampDelta(base->has_DTS ? base->DTS : base->PTS, partner->PTS));
  }
}

// The dynamic modes measure one stream against itself and can leave out the complementary one.
// useDts keeps its default, which takes the DTS where there is one.
TimesQuery ProgramQuery(TimesMode mode, TimesStream base, TimesStream complementary = {}) {
  TimesQuery q;
  q.kind = kPS;
  q.mode = mode;
  q.base = base;
  q.complementary = complementary;
  return q;
}

// In a program stream the key equals the stream id, hence the same number twice.
const TimesStream kVideo{0xE0, 0xE0, 0};
const TimesStream kAudio{0xC0, 0xC0, 0};

// Nearness goes by file position, not by time. Element 2 at 150 pairs with 1 at 100 for a delta of
// 3000 - 1000 = 2000, although the audio at 300 is closer in time. Element 0 has no audio before
// it and gives no point.
TEST(Interleave, EachBasePacketIsMeasuredAgainstTheNearerComplementaryPacket) {
  CElementStore store;
  StoreBuilder(store)
      .At(0).Pes(0xE0, 0, Pts(9000))            // before any audio: no point
      .At(100).Pes(0xC0, 0, Pts(1000))          // 1
      .At(150).Pes(0xE0, 0, Pts(3000))          // 2: 50 after, 150 before the next: previous
      .At(300).Pes(0xC0, 0, Pts(2000))          // 3
      .At(400).Pes(0xE0, 0, Pts(5000))          // 4: 100 after 3, 100 before 5: the next on a tie
      .At(500).Pes(0xC0, 0, Pts(4000))          // 5
      .At(900).Pes(0xE0, 0, Pts(7000));         // 6: after the last: previous
  const CTimeSeries s = CollectTimeSeries(store, ProgramQuery(TimesMode::kInterleave, kVideo, kAudio));
  EXPECT_EQ(s.elements, (std::vector<int64_t>{2, 4, 6}));
  // Element 5 serves twice, for the tie at 4 and for 6 after the last audio packet, while 3 is
  // nobody's partner.
  EXPECT_EQ(s.partners, (std::vector<int64_t>{1, 5, 5}));
  EXPECT_EQ(s.deltas, (std::vector<int64_t>{2000, 1000, 3000}));
  EXPECT_EQ(s.maximum, 3000);
  EXPECT_EQ(s.minimum, 1000);
}

// Both video packets pair with the audio at wrap - 100. For 200 the plain difference would be 300
// - wrap, but across the wrap it is 300. For wrap - 400 it is -300, so the sign survives.
TEST(Interleave, TheWrapOfTheCounterGivesASmallDelta) {
  CElementStore store;
  const int64_t wrap = SPL_PS::kTimeStampWrap;
  StoreBuilder(store).Pes(0xC0, 0, Pts(wrap - 100)).Pes(0xE0, 0, Pts(200)).Pes(0xE0, 0, Pts(wrap - 400));
  const CTimeSeries s = CollectTimeSeries(store, ProgramQuery(TimesMode::kInterleave, kVideo, kAudio));
  EXPECT_EQ(s.deltas, (std::vector<int64_t>{300, -300}));
}

TEST(DynamicSteps, DtsIsTakenWhenThereIsOneUnlessPtsOnlyIsChosen) {
  CElementStore store;
  StoreBuilder(store)
      .Pes(0xE0, 0, PtsDts(7200, 3600)).Pes(0xE0, 0, PtsDts(18000, 7200)).Pes(0xE0, 0, Pts(10800)).Pes(0xC0, 0, Pts(99999))
      .Pes(0xE0, 0, DtsOnly(14400));  // a DTS without PTS counts only with DTS
  TimesQuery q = ProgramQuery(TimesMode::kDynamicPtsDts, kVideo);
  // The times are 3600, 7200, 10800 and 14400: two DTS, the PTS of the packet without a DTS, then
  // the lone DTS. The audio packet between them does not count.
  EXPECT_EQ(CollectTimeSeries(store, q).deltas, (std::vector<int64_t>{3600, 3600, 3600}));
  q.useDts = false;
  // By PTS the times are 7200, 18000 and 10800, and the lone DTS drops out. Steps may be negative,
  // as time stamps need not rise in file order.
  EXPECT_EQ(CollectTimeSeries(store, q).deltas, (std::vector<int64_t>{10800, -7200}));
}

// The times used are 1000, 3000 and 4000; only 0x81 is passed over. A step belongs to the later of
// its two packets, so the first packet gets no point and the elements start at 2.
TEST(DynamicSteps, AProgramStreamPacketWithoutSubStreamIdCountsForEverySubStream) {
  CElementStore store;
  StoreBuilder(store).Pes(0xBD, 0x80, Pts(1000)).Pes(0xBD, 0x81, Pts(5000)).Pes(0xBD, 0, Pts(3000)).Pes(0xBD, 0x80, Pts(4000));
  const CTimeSeries s = CollectTimeSeries(store, ProgramQuery(TimesMode::kDynamicPtsDts, TimesStream{0xBD, 0xBD, 0x80}));
  EXPECT_EQ(s.elements, (std::vector<int64_t>{2, 3}));
  EXPECT_EQ(s.deltas, (std::vector<int64_t>{2000, 1000}));
}

TEST(DynamicSteps, PcrStepsExistOnlyInTransportStreams) {
  ParsedFixture parsed("ps_mp2.vob");
  TimesQuery q = ProgramQuery(TimesMode::kDynamicPcr, kVideo);
  EXPECT_EQ(CollectTimeSeries(parsed.store, q).Count(), 0);
  // The store still holds the program stream's packets: the kind in the query alone turns the
  // collection off.
  q.kind = CAnalysisSession::kStreamVideo;
  q.mode = TimesMode::kDynamicPtsDts;
  EXPECT_EQ(CollectTimeSeries(parsed.store, q).Count(), 0) << "no streams in elementary files";
}

// Append takes element, delta and partner. Indexes past the end and below zero both give 0, which
// can also be a real value, so Count() has to tell whether a point exists.
TEST(TimeSeries, AccessorsGiveZeroOutsideThePoints) {
  CTimeSeries s;
  s.Append(7, -5, 3);
  EXPECT_EQ(s.Element(0), 7);
  EXPECT_EQ(s.Delta(0), -5);
  EXPECT_EQ(s.Partner(0), 3);
  EXPECT_EQ(s.Element(1), 0);
  EXPECT_EQ(s.Delta(-1), 0);
  EXPECT_EQ(s.Partner(1), 0);
}

TEST(PointReadout, NamesTheTimeStampTheCurveUses) {
  SPL_PS::PSPesPacket h;
  h.stream_id = 0xE0;
  h.has_PTS = 1;
  h.PTS = 93600;
  h.has_DTS = 1;
  h.DTS = 90000;
  const CPSPesPacketElement pes(0, h);
  // The clock runs at 90 000 per second: a DTS of 90000 is one second, the PTS of 93600 is 40 ms
  // more, and a delta of 3600 is 40 ms. The flag chooses the DTS as in the query.
  EXPECT_EQ(PointReadout(pes, true, 3600), "DTS:  0:  0:  1: 000 (90 000) Delta: 40 ms (3 600)");
  EXPECT_EQ(PointReadout(pes, false, -3600), "PTS:  0:  0:  1: 040 (93 600) Delta: -40 ms (-3 600)");
  // An element that carries no time stamp gives an empty text.
  const shell_test::TestElement other(0, 1, kKindAC3Frame);
  EXPECT_EQ(PointReadout(other, true, 0), "");
}

}  // namespace
