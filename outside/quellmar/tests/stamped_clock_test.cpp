// Times of multiplexed pictures whose PES packet carries no time stamp.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "outside/quellmar/stamped_clock.h"

namespace quellmar {
namespace {

constexpr REFERENCE_TIME kPeriod = 400'000;

// An MPEG-2 picture: a picture header with its temporal reference (a GOP
// header before it when it opens a group).
PictureUnit Picture(uint32_t temporalReference, bool opensGroup = false) {
  PictureUnit unit;
  if (opensGroup) unit.bytes = {0, 0, 1, 0xB8, 0, 0, 0, 0};
  const std::vector<uint8_t> header = {0, 0, 1, 0x00, uint8_t(temporalReference >> 2),
                                       uint8_t((temporalReference & 3) << 6), 0, 0};
  unit.bytes.insert(unit.bytes.end(), header.begin(), header.end());
  return unit;
}

struct Read {
  PictureUnit unit;
  std::optional<REFERENCE_TIME> stamp;
  std::optional<REFERENCE_TIME> expected;
};

struct StampCase {
  const char* name;
  REFERENCE_TIME headerPeriod;
  std::vector<Read> reads;  // in decoding order
};

class StampedClockTest : public testing::TestWithParam<StampCase> {};

TEST_P(StampedClockTest, UnstampedPictureTakesItsDisplayPredecessorsTimePlusItsDistance) {
  StampedClock clock(outside::VideoCodec::Mpeg2, GetParam().headerPeriod);
  for (size_t i = 0; i < GetParam().reads.size(); ++i) {
    const Read& read = GetParam().reads[i];
    EXPECT_EQ(clock.Next(read.unit, read.stamp), read.expected) << "picture read " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StampedClockTest,
    testing::Values(
        // I0 P3 B1 B2, the P and the second B without stamps.
        StampCase{"ConstantRate",
                  kPeriod,
                  {{Picture(0, true), 0, 0},
                   {Picture(3), std::nullopt, 3 * kPeriod},
                   {Picture(1), kPeriod, kPeriod},
                   {Picture(2), std::nullopt, 2 * kPeriod}}},
        // A frame dropped after B1: the stamps jump, B1 follows the I.
        StampCase{"DropAfterTheFirstB",
                  kPeriod,
                  {{Picture(0, true), 0, 0},
                   {Picture(3), 4 * kPeriod, 4 * kPeriod},
                   {Picture(1), std::nullopt, kPeriod},
                   {Picture(2), 3 * kPeriod, 3 * kPeriod}}},
        // No period in the headers: the stamps give it.
        StampCase{"PeriodFromTheStamps",
                  0,
                  {{Picture(0, true), 0, 0},
                   {Picture(3), 3 * kPeriod, 3 * kPeriod},
                   {Picture(1), std::nullopt, kPeriod}}},
        // Nothing before the first stamp (a byte seek into the middle).
        StampCase{"BeforeTheFirstStamp",
                  kPeriod,
                  {{Picture(5), std::nullopt, std::nullopt},
                   {Picture(3), 10 * kPeriod, 10 * kPeriod},
                   {Picture(4), std::nullopt, 11 * kPeriod}}}),
    [](const testing::TestParamInfo<StampCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quellmar
