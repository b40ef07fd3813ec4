// The buffer curves against the encoders' own buffer bookkeeping: x264
// writes the fullness it planned at each buffering period as
// initial_cpb_removal_delay, FFmpeg's MPEG-2 encoder writes it as
// vbv_delay on every picture.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "bufferanalysis/model/buffer_analysis.h"
#include "bufferanalysis/model/tests/feed_run.h"
#include "bufferanalysis/model/tests/trace_oracle.h"
#include "tests/support/test_data.h"

namespace {

using vessrin_test::ReadTrace;

struct Run {
  vessrin_test::FeedRun feed;
  vessrin::BufferAnalysis result;
};

std::unique_ptr<Run> AnalyseBytes(const std::vector<uint8_t>& bytes,
                                  vessrin::H264ArrivalRule rule = vessrin::H264ArrivalRule::kStandard) {
  auto run = std::make_unique<Run>();
  vessrin_test::FeedAll(bytes, &run->feed);
  EXPECT_EQ(vessrin::AnalyzeStore(run->feed.store, true, &run->result, nullptr, rule), S_OK);
  return run;
}

// Removals the model has simulated the arrivals for: those before the last
// row's arrival begins (the later ones only drain, as nothing arrives after
// the stream's end).
bool ArrivalsSimulated(const vessrin::BufferAnalysis& r, int32_t k) {
  return r.table.Removal(k) < r.table.Arrival(r.table.Count() - 1);
}

// The fullness just before picture k is removed: the first of the two
// points the removal appends at its time.
bool FullnessBeforeRemoval(const vessrin::BufferAnalysis& r, int32_t k, double* fullness) {
  const double t = r.table.Removal(k);
  for (int32_t p = 0; p + 1 < r.points.Count(); ++p) {
    if (r.points[p].time != t || r.points[p + 1].time != t) continue;
    if (std::abs(r.points[p].fullness - r.points[p + 1].fullness - r.table.Size(k)) > 1) continue;
    *fullness = r.points[p].fullness;
    return true;
  }
  return false;
}

// Removal times follow the standard's nominal removal: the first access
// unit at initial_cpb_removal_delay, later ones cpb_removal_delay ticks
// after the last access unit with a buffering period.
TEST(VessrinH264Timing, RemovalTimesFollowTheTracedDelays) {
  for (const char* fixture : {"es_h264_cbr_hrd.264", "es_h264_vbr_hrd.264"}) {
    SCOPED_TRACE(fixture);
    const auto trace = ReadTrace(fixture);
    const double tick = double(trace.first.at("num_units_in_tick")) / double(trace.first.at("time_scale"));
    auto run = AnalyseBytes(test_support::ReadTestData(fixture));
    ASSERT_GE(trace.packets.size(), size_t(run->result.table.Count()));
    double periodStart = 0;
    for (int32_t k = 0; k < run->result.table.Count(); ++k) {
      const auto& packet = trace.packets[size_t(k)];
      double expected;
      if (k == 0)
        expected = double(packet.Get("initial_cpb_removal_delay[0]")) / 90000;
      else
        expected = periodStart + tick * double(packet.Get("cpb_removal_delay"));
      if (packet.Has("initial_cpb_removal_delay[0]")) periodStart = expected;
      EXPECT_NEAR(run->result.table.Removal(k), expected, 1e-9) << "access unit " << k;
    }
  }
}

TEST(VessrinH264Vbv, CbrFullnessAtEachBufferingPeriodIsX264sInitialDelay) {
  const char* fixture = "es_h264_cbr_hrd.264";
  const auto trace = ReadTrace(fixture);
  auto run = AnalyseBytes(test_support::ReadTestData(fixture));
  const auto& r = run->result;
  ASSERT_GT(r.params.bitRate, 0);
  // Every buffering period of the stream is checked, the last one too.
  size_t periods = 0, checked = 0;
  for (const auto& packet : trace.packets) periods += packet.Has("initial_cpb_removal_delay[0]") ? 1 : 0;
  ASSERT_EQ(trace.packets.size(), size_t(r.table.Count()));
  for (int32_t k = 0; k < r.table.Count(); ++k) {
    const auto& packet = trace.packets[size_t(k)];
    if (!packet.Has("initial_cpb_removal_delay[0]")) continue;
    ++checked;
    const double expected = double(packet.Get("initial_cpb_removal_delay[0]")) * r.params.bitRate / 90000 / 8;
    double fullness = 0;
    ASSERT_TRUE(FullnessBeforeRemoval(r, k, &fullness)) << "access unit " << k;
    EXPECT_NEAR(fullness, expected, 2) << "access unit " << k;
  }
  EXPECT_EQ(checked, periods);
  EXPECT_EQ(periods, 4u);  // 100 pictures, one period every 25
}

// The later access units of a buffering period may arrive as early as
// delay + offset before their removal; only the first one waits the delay
// alone. The older reading swaps the two.
TEST(VessrinH264Timing, OffsetAppliesWithinTheBufferingPeriodNotAtItsStart) {
  const char* fixture = "es_h264_vbr_hrd.264";
  const auto trace = ReadTrace(fixture);
  const auto bytes = test_support::ReadTestData(fixture);
  auto standard = AnalyseBytes(bytes, vessrin::H264ArrivalRule::kStandard);
  auto older = AnalyseBytes(bytes, vessrin::H264ArrivalRule::kOffsetAtBufferingPeriod);
  const auto& a = standard->result.table;
  const auto& b = older->result.table;
  ASSERT_EQ(a.Count(), b.Count());
  int32_t checked = 0;
  double previousFinal = 0;
  double delay = double(trace.packets[0].Get("initial_cpb_removal_delay[0]")) / 90000;
  double offset = double(trace.packets[0].Get("initial_cpb_removal_delay_offset[0]")) / 90000;
  for (int32_t k = 1; k < a.Count(); ++k) {
    const auto& packet = trace.packets[size_t(k)];
    const bool startsPeriod = packet.Has("initial_cpb_removal_delay[0]");
    if (startsPeriod) {
      delay = double(packet.Get("initial_cpb_removal_delay[0]")) / 90000;
      offset = double(packet.Get("initial_cpb_removal_delay_offset[0]")) / 90000;
    }
    // Both rules agree on the removal; they differ on the earliest arrival.
    ASSERT_DOUBLE_EQ(a.Removal(k), b.Removal(k));
    previousFinal = a.Arrival(k - 1) + a.Size(k - 1) * 8.0 / standard->result.params.bitRate;
    const double earliestStandard = a.Removal(k) - (startsPeriod ? delay : delay + offset);
    EXPECT_NEAR(a.Arrival(k), std::max(previousFinal, earliestStandard), 1e-9) << "access unit " << k;
    const double earliestOlder = b.Removal(k) - (startsPeriod ? delay + offset : delay);
    EXPECT_NEAR(b.Arrival(k), std::max(b.Arrival(k - 1) + b.Size(k - 1) * 8.0 / older->result.params.bitRate,
                                       earliestOlder), 1e-9) << "access unit " << k;
    if (std::fabs(a.Arrival(k) - b.Arrival(k)) > 1e-6) ++checked;
  }
  EXPECT_GT(checked, 0) << "no access unit where the two rules differ";
}

TEST(VessrinMpeg2Vbv, FullnessBeforeEachRemovalIsTheVbvDelay) {
  const char* fixture = "ves_mpeg2_cbr_vbv.m2v";
  const auto trace = ReadTrace(fixture);
  auto run = AnalyseBytes(test_support::ReadTestData(fixture));
  const auto& r = run->result;
  ASSERT_EQ(r.params.bitRate, 2000000);
  ASSERT_GT(r.table.Count(), 40);
  int32_t checked = 0;
  for (int32_t k = 0; k < r.table.Count() && ArrivalsSimulated(r, k); ++k, ++checked) {
    const double expected = double(trace.packets[size_t(k)].Get("vbv_delay")) * r.params.bitRate / 90000 / 8;
    double fullness = 0;
    ASSERT_TRUE(FullnessBeforeRemoval(r, k, &fullness)) << "picture " << k;
    EXPECT_NEAR(fullness, expected, 64) << "picture " << k;
  }
  EXPECT_GT(checked, 30);
}

// Sets vbv_buffer_size_value (bits 83 to 92 after the start of the
// sequence header code) in every sequence header.
std::vector<uint8_t> WithVbvBufferSize(std::vector<uint8_t> bytes, uint32_t value) {
  for (size_t i = 0; i + 12 <= bytes.size(); ++i) {
    if (bytes[i] != 0 || bytes[i + 1] != 0 || bytes[i + 2] != 1 || bytes[i + 3] != 0xB3) continue;
    for (int bit = 0; bit < 10; ++bit) {
      const size_t pos = 83 + size_t(bit);
      const uint8_t mask = uint8_t(0x80 >> (pos % 8));
      uint8_t& byte = bytes[i + pos / 8];
      byte = (value >> (9 - bit)) & 1 ? byte | mask : byte & ~mask;
    }
  }
  return bytes;
}

TEST(VessrinMpeg2Vbv, SmallerBufferOverflowsExactlyWhereTheVbvDelaySaysItWouldBeFuller) {
  const char* fixture = "ves_mpeg2_cbr_vbv.m2v";
  const auto trace = ReadTrace(fixture);
  std::vector<double> expected;
  for (const auto& packet : trace.packets) expected.push_back(double(packet.Get("vbv_delay")) * 2000000 / 90000 / 8);
  // The largest buffer below the median fullness that no expected fullness
  // comes within 64 bytes of.
  std::vector<double> sorted = expected;
  std::sort(sorted.begin(), sorted.end());
  uint32_t value = uint32_t(sorted[sorted.size() / 2] / 2048);
  auto clear = [&](uint32_t v) {
    for (double e : expected)
      if (std::fabs(e - v * 2048.0) < 64) return false;
    return true;
  };
  while (value > 1 && !clear(value)) --value;
  ASSERT_TRUE(clear(value));
  const double buffer = value * 2048.0;

  auto run = AnalyseBytes(WithVbvBufferSize(test_support::ReadTestData(fixture), value));
  const auto& r = run->result;
  ASSERT_EQ(r.params.bufferBytes, int32_t(buffer));
  std::vector<double> overflowTimes;
  const double simulatedUntil = r.table.Arrival(r.table.Count() - 1);
  for (int32_t e = 0; e < r.events.Count(); ++e)
    if (r.events[e].code == vessrin::kOverflow && r.events[e].time < simulatedUntil)
      overflowTimes.push_back(r.events[e].time);
  std::vector<double> expectedTimes;
  for (int32_t k = 0; k < r.table.Count() && ArrivalsSimulated(r, k); ++k)
    if (expected[size_t(k)] > buffer) expectedTimes.push_back(r.table.Removal(k));
  EXPECT_FALSE(expectedTimes.empty());
  EXPECT_EQ(overflowTimes, expectedTimes);
}

}  // namespace
