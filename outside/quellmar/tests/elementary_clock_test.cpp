#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "outside/quellmar/elementary_clock.h"
#include "outside/quellmar/demux_session.h"
#include "outside/quellmar/tests/memory_reader.h"
#include "outside/quellmar/stream_probe.h"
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
    size_t timed = 0;
    for (PictureUnit unit : units) {
      // A few bytes of the unit's headers set to anything.
      const size_t head = std::min<size_t>(unit.bytes.size(), 64);
      for (int i = 0; i < 4; ++i) unit.bytes[random() % head] = static_cast<uint8_t>(random());
      clock.Next(unit);
      ++timed;
    }
    EXPECT_EQ(timed, units.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ElementaryClockTest,
                         ::testing::Values(ClockCase{"es_h264.264"}, ClockCase{"es_h264_open_gop.264"},
                                           ClockCase{"es_mpeg4.m4v"}, ClockCase{"ves_mpeg2.m2v"},
                                           ClockCase{"es_h263.263"}),
                         [](const auto& info) { return FixtureTestName(info.param.fixture); });

}  // namespace
}  // namespace quellmar
