// The units a decoder keeps for its records: each picture takes back the
// bytes and state its own unit was kept with, however the storage of
// earlier units is reused.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "outside/common/kept_units.h"

namespace outside {
namespace {

using Units = KeptUnits<int>;

std::vector<uint8_t> Bytes(size_t size, uint8_t seed) {
  std::vector<uint8_t> b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed + 7 * i);
  return b;
}

TEST(KeptUnits, EachPictureTakesItsOwnUnitAsKept) {
  // Units in decoding order, taken in display order two behind, growing and
  // shrinking so that reused storage is both too small and too large.
  const size_t sizes[] = {4000, 12, 300, 0, 9000, 1, 4000, 57, 2, 6000};
  const int64_t displayOrder[] = {0, 2, 3, 1, 5, 6, 4, 8, 9, 7};
  Units units;
  Units::Unit taken;
  int64_t next = 0;
  for (int64_t serial = 0; serial < 10; ++serial) {
    units.Keep(serial, Bytes(sizes[serial], uint8_t(serial)), std::make_shared<const int>(int(serial)));
    for (; next < serial - 1; ++next) {
      const int64_t shown = displayOrder[next];
      units.Take(shown, &taken);
      EXPECT_EQ(taken.bytes, Bytes(sizes[shown], uint8_t(shown))) << "picture " << shown;
      ASSERT_TRUE(taken.state);
      EXPECT_EQ(*taken.state, shown);
    }
  }
}

TEST(KeptUnits, AnUnknownPictureTakesAnEmptyUnit) {
  Units units;
  Units::Unit taken;
  units.Keep(0, Bytes(100, 1), std::make_shared<const int>(1));
  units.Take(0, &taken);
  units.Take(1, &taken);
  EXPECT_TRUE(taken.bytes.empty());
  EXPECT_FALSE(taken.state);
}

TEST(KeptUnits, UnitsOutOfReachAreDroppedAndAKeptSerialIsReplaced) {
  Units units;
  Units::Unit taken;
  units.Keep(0, Bytes(50, 1), nullptr);
  units.Keep(1, Bytes(50, 2), nullptr);
  units.Keep(1, Bytes(20, 3), nullptr);
  units.Keep(Units::kReorderReach + 1, Bytes(10, 4), nullptr);
  units.Keep(Units::kReorderReach + 2, Bytes(10, 5), nullptr);
  units.Take(Units::kReorderReach + 1, &taken);
  EXPECT_EQ(units.Find(0), nullptr);
  ASSERT_NE(units.Find(1), nullptr);
  EXPECT_EQ(units.Find(1)->bytes, Bytes(20, 3));
  units.Keep(Units::kReorderReach + 3, Bytes(30, 6), nullptr);
  ASSERT_NE(units.Find(Units::kReorderReach + 3), nullptr);
  EXPECT_EQ(units.Find(Units::kReorderReach + 3)->bytes, Bytes(30, 6));
  EXPECT_EQ(units.Find(Units::kReorderReach + 2)->bytes, Bytes(10, 5));
}

}  // namespace
}  // namespace outside
