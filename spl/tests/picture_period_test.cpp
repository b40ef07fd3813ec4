// Picture periods stay exact ratios when a picture is lengthened or two are
// joined; a time is rounded only when a count is read out.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "spl/picture_period.h"

namespace {

using SPL::PicturePeriod;

TEST(PicturePeriod, ScaledAndJoinedPeriodsStayExact) {
  const PicturePeriod film = PicturePeriod::OfRate(24'000, 1001);
  // A repeated field: one and a half periods, 625,625 units exactly.
  EXPECT_EQ(film.Scaled(3, 2), PicturePeriod(625'625));
  EXPECT_EQ(film.Scaled(3), PicturePeriod(1'251'250));
  EXPECT_EQ(film + film + film, PicturePeriod(1'251'250));
  EXPECT_EQ(film + PicturePeriod(), film);
  EXPECT_EQ(PicturePeriod() + film, film);
  // 1000 pictures, rounded once: 417,083,333.3.
  EXPECT_EQ(film.Scaled(1000).Times(1), 417'083'333);
  EXPECT_EQ(film.Times(1000), 417'083'333);
}

TEST(PicturePeriod, BeyondSixtyFourBitsIsUnknown) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  EXPECT_FALSE(PicturePeriod(kMax).Scaled(2).Known());
  EXPECT_FALSE((PicturePeriod(kMax) + PicturePeriod(kMax)).Known());
  EXPECT_FALSE(PicturePeriod(1, kMax).Scaled(1, 3).Known());
  EXPECT_FALSE(PicturePeriod::OfRate(24, 1).Scaled(0).Known());
  EXPECT_FALSE(PicturePeriod().Scaled(3, 2).Known());
}

}  // namespace
