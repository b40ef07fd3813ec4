#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "outside/quellmar/elementary_clock.h"
#include "outside/quellmar/elementary_times.h"
#include "outside/quellmar/demux_session.h"
#include "outside/quellmar/picture_period.h"
#include "outside/quellmar/tests/memory_reader.h"
#include "outside/quellmar/stream_probe.h"
#include "tests/support/bit_writer.h"
#include "tests/support/test_data.h"

namespace quellmar {
namespace {

using namespace test_support;

struct ClockCase {
  const char* fixture;
};

class ElementaryClockTest : public ::testing::TestWithParam<ClockCase> {};

// Damaged headers (order counts, VOP times, temporal references) give some
// time for every picture, never a crash or an arithmetic overflow (the
// sanitizer build stops on one).
TEST_P(ElementaryClockTest, DamagedHeadersStillGiveEveryPictureATime) {
  const std::vector<uint8_t> file = ReadTestData(GetParam().fixture);
  const ProbeResult probe = ProbeStream(file.data(), file.size());
  ASSERT_EQ(probe.hr, S_OK);
  std::vector<PictureUnit> units;
  DemuxSession session(probe);
  const DemuxSession::Reader reader = testing::MemoryReader(file);
  ASSERT_TRUE(session.Prescan(reader, 10'000'000));
  session.Start({[&](size_t, PictureUnit&& unit) { units.push_back(std::move(unit)); }, nullptr});
  session.Feed(0, file.data(), file.size());
  session.Finish();
  ASSERT_GT(units.size(), 2u);
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);
    ElementaryClock clock(probe.video, probe.framePeriod, probe.vopTimeResolution);
    // Held for a later reference or not, every picture comes back once.
    ElementaryTimes times(probe.video, probe.framePeriod, probe.vopTimeResolution);
    size_t timed = 0, handedBack = 0;
    for (PictureUnit unit : units) {
      // A few bytes of the unit's headers set to anything.
      const size_t head = std::min<size_t>(unit.bytes.size(), 64);
      for (int i = 0; i < 4; ++i) unit.bytes[random() % head] = static_cast<uint8_t>(random());
      clock.Next(unit);
      ++timed;
      times.Push(std::move(unit));
      while (times.Pop()) ++handedBack;
    }
    times.Finish();
    while (times.Pop()) ++handedBack;
    EXPECT_EQ(timed, units.size());
    EXPECT_EQ(handedBack, units.size());
  }
}

// A VOP header of a layer with 25 ticks a second: coding type, whole
// seconds since the last reference's, increment, coded flag.
std::vector<uint8_t> VopHeader(uint32_t type, int seconds, uint32_t increment, bool coded) {
  test_support::BitWriter w;
  w.Bytes({0, 0, 1, 0xB6}).Bits(type, 2);
  for (int i = 0; i < seconds; ++i) w.Bit(true);
  w.Bit(false).Bit(true).Bits(increment, 5).Bit(true).Bit(coded);
  return w.AlignOnes().Take();
}

// A not-coded VOP goes with the picture before it, and the second it
// crosses still counts: the picture after it is timed in that second.
TEST(ElementaryClockVops, ANotCodedVopInAPictureMovesTheSecondsOn) {
  ElementaryClock clock(outside::VideoCodec::Mpeg4, 400'000, 25);
  PictureUnit first;
  first.bytes = VopHeader(1, 0, 20, true);
  const std::vector<uint8_t> notCoded = VopHeader(1, 1, 5, false);
  first.bytes.insert(first.bytes.end(), notCoded.begin(), notCoded.end());
  PictureUnit next;
  next.bytes = VopHeader(1, 0, 10, true);
  EXPECT_EQ(clock.Next(first), 0);
  EXPECT_EQ(clock.Next(next), (25 + 10 - 20) * 400'000);
}

struct RateCase {
  const char* name;
  uint8_t frameRateCode;
  int64_t slot;
  REFERENCE_TIME exact;  // slot * 10^7 * den / num, rounded
};

class ElementaryClockRates : public ::testing::TestWithParam<RateCase> {};

// A far picture is timed from the exact rate, rounded once: no drift by the
// part of the period a whole 100 ns unit leaves out.
TEST_P(ElementaryClockRates, AFarPictureKeepsTheExactTime) {
  const RateCase& c = GetParam();
  ElementaryClock clock(outside::VideoCodec::Mpeg2, MpegPicturePeriod(c.frameRateCode));
  // Units without a picture header are counted in the order they are read.
  const PictureUnit unit;
  for (int64_t i = 0; i < c.slot; ++i) clock.Next(unit);
  EXPECT_EQ(clock.Next(unit), c.exact);
}

INSTANTIATE_TEST_SUITE_P(Rates, ElementaryClockRates,
                         ::testing::Values(RateCase{"Hz24000_1001", 1, 100'000, 41'708'333'333},
                                           RateCase{"Hz24", 2, 100'000, 41'666'666'667},
                                           RateCase{"Hz25", 3, 100'000, 40'000'000'000},
                                           RateCase{"Hz30000_1001", 4, 100'000, 33'366'666'667},
                                           RateCase{"Hz50", 6, 100'000, 20'000'000'000},
                                           RateCase{"Hz60000_1001", 7, 100'000, 16'683'333'333},
                                           RateCase{"Hz60000_1001_Slot1", 7, 1, 166'833},
                                           RateCase{"Hz60000_1001_Slot2", 7, 2, 333'667}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PeriodCase {
  const char* name;
  PicturePeriod period;
  int64_t count;
  REFERENCE_TIME time;
};

class PicturePeriodTimes : public ::testing::TestWithParam<PeriodCase> {};

// Any count a damaged header can give is a time without overflow: beyond
// the 64-bit range it saturates.
TEST_P(PicturePeriodTimes, CountTimesPeriodRoundedOnceAndSaturated) {
  EXPECT_EQ(GetParam().period.Times(GetParam().count), GetParam().time);
}

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Counts, PicturePeriodTimes,
    ::testing::Values(
        // A year of 29.97 Hz pictures.
        PeriodCase{"Year", PicturePeriod::OfRate(30'000, 1001), 945'000'000, 315'315'000'000'000},
        PeriodCase{"Negative", PicturePeriod::OfRate(24'000, 1001), -2, -834'167},
        PeriodCase{"LargestCount", PicturePeriod::OfRate(24'000, 1001), kMax, kMax},
        PeriodCase{"SmallestCount", PicturePeriod::OfRate(24'000, 1001), -kMax, -kMax},
        // H.264 timing at its widest: 2 * (2^32 - 1) / 1 s a picture.
        PeriodCase{"WidestH264", PicturePeriod(int64_t{20'000'000} * 0xFFFFFFFF, 1), 1'000'000, kMax},
        PeriodCase{"Extension", MpegPicturePeriod(4, 0, 1), 3, 2'002'000},
        PeriodCase{"Unknown", PicturePeriod(), 1'000, 0},
        // FFmpeg's unofficial code 13: 15 Hz.
        PeriodCase{"UnofficialCode", MpegPicturePeriod(13), 3, 2'000'000},
        PeriodCase{"ReservedCode", MpegPicturePeriod(14), 1'000, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// MPEG-1 with a picture typed 0 (a P picture; an I picture that opens its
// group): its bytes, and the headers that led it, travel at the end of the
// unit before; yet the group it opened is timed from its own start and the
// lost picture keeps its slot, as FFmpeg times the stream (by display
// slot, its first picture aside). The reference picture read before the
// lost one is shown in its place, after the B pictures that follow it, and
// FFmpeg times it there: its time is settled once the next reference is
// read, so the times run on in the order the pictures are shown.
class LostMpeg1Picture : public ::testing::TestWithParam<const char*> {};

TEST_P(LostMpeg1Picture, KeepsItsSlotAndEveryGroupItsBase) {
  const std::string name = GetParam();
  const std::vector<uint8_t> file = ReadTestData(name);
  const ProbeResult probe = ProbeStream(file.data(), file.size());
  ASSERT_EQ(probe.hr, S_OK);
  DemuxSession session(probe);
  ASSERT_TRUE(session.Prescan(testing::MemoryReader(file), 10'000'000));
  ElementaryTimes times(probe.video, probe.framePeriod);
  std::map<int64_t, REFERENCE_TIME> ours;  // by the picture's offset
  auto take = [&] {
    while (std::optional<ElementaryTimes::Picture> picture = times.Pop())
      ours[picture->unit.packetOffset] = picture->time;
  };
  session.Start({[&](size_t, PictureUnit&& unit) {
                   times.Push(std::move(unit));
                   take();
                 },
                 nullptr});
  session.Feed(0, file.data(), file.size());
  session.Finish();
  times.Finish();
  take();

  const auto shown = ReadCsv(name + ".shown.csv");
  const std::vector<std::string> positions = CsvColumn(shown, "pkt_pos");
  const std::vector<std::string> ffmpeg = CsvColumn(shown, "best_effort_timestamp");
  ASSERT_EQ(ours.size(), positions.size());
  ASSERT_GT(positions.size(), 3u);
  auto ourTime = [&](size_t n) { return ours.at(std::stoll(positions[n])); };
  const int64_t ffmpegPeriod = std::stoll(ffmpeg[2]) - std::stoll(ffmpeg[1]);
  ASSERT_GT(ffmpegPeriod, 0);
  for (size_t n = 1; n < positions.size(); ++n) {
    // The last picture, drained at the end, has no time from FFmpeg.
    if (ffmpeg[n].empty()) continue;
    const int64_t ffmpegSlots = (std::stoll(ffmpeg[n]) - std::stoll(ffmpeg[1])) / ffmpegPeriod;
    EXPECT_EQ(ourTime(n) - ourTime(1), ffmpegSlots * probe.framePeriod) << "picture " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LostMpeg1Picture,
                         ::testing::Values("ves_mpeg1_lost_p.m1v", "ves_mpeg1_lost_gop_i.m1v", "sweep/mpeg1_losti.m1v",
                                           "sweep/mpeg1_losti2997.m1v"),
                         [](const auto& info) { return FixtureTestName(info.param); });

INSTANTIATE_TEST_SUITE_P(Fixtures, ElementaryClockTest,
                         ::testing::Values(ClockCase{"es_h264.264"}, ClockCase{"es_h264_open_gop.264"},
                                           ClockCase{"es_mpeg4.m4v"}, ClockCase{"ves_mpeg2.m2v"},
                                           ClockCase{"es_h263.263"}),
                         [](const auto& info) { return FixtureTestName(info.param.fixture); });

}  // namespace
}  // namespace quellmar
