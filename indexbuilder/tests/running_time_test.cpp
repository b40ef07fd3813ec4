// A running display time sums exact picture durations and rounds once: the
// late pictures of a 24000/1001 Hz stream keep the stream's clock.

#include "indexbuilder/running_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using SPL::PicturePeriod;

TEST(RunningTime, ExactDurationsAreRoundedOnce) {
  const PicturePeriod film = PicturePeriod::OfRate(24'000, 1001);
  RunningTime t(1000);
  for (int i = 0; i < 1000; ++i) t.Add(film);
  EXPECT_EQ(t.Whole(), 1000 + 417'083'333);
  // Summed whole periods would have lost 333 units by now.
  EXPECT_NE(t.Whole(), 1000 + 1000 * film.Whole());
  for (int i = 0; i < 1000; ++i) t.Subtract(film);
  EXPECT_EQ(t.Whole(), 1000);
  t.Subtract(film);
  EXPECT_EQ(t.Whole(), 1000 - 417'083);
}

TEST(RunningTime, AnotherRateGoesOnFromTheTimeReached) {
  RunningTime t;
  t.Add(PicturePeriod::OfRate(24'000, 1001));  // 417,083.3
  t.Add(400'000);                               // whole periods join the same sum
  t.Add(PicturePeriod::OfRate(30'000, 1001));  // 333,666.7: same denominator
  EXPECT_EQ(t.Whole(), 1'150'750);
  t.Add(PicturePeriod(1, 7));  // another denominator: rounded there, then on
  EXPECT_EQ(t.Whole(), 1'150'750);
  t.Add(PicturePeriod());  // unknown: no time
  EXPECT_EQ(t.Whole(), 1'150'750);
}

TEST(RunningTime, SaturatesBeyondSixtyFourBits) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  RunningTime t(kMax - 10);
  t.Add(PicturePeriod(kMax / 2));
  t.Add(PicturePeriod(kMax / 2));
  EXPECT_EQ(t.Whole(), kMax);
}

}  // namespace
