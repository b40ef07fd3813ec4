// Naming delivered pictures by their time: a dropped picture shifts
// nothing, B pictures land on their own numbers, and only pictures without
// a time are counted.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "mainprog/backend/graph/frame_numbering.h"
#include "mainprog/backend/navigator.h"
#include "mainprog/backend/tests/table_source.h"

namespace {

constexpr int64_t kPeriod = 400'000;  // 25 pictures a second

// I P B B P B B in stream order, shown as 0 3 1 2 6 4 5.
class PictureNaming : public ::testing::Test {
 protected:
  PictureNaming() {
    const int32_t numbers[] = {0, 3, 1, 2, 6, 4, 5};
    const int32_t types[] = {0, 1, 2, 2, 1, 2, 2};
    std::vector<TablePicture> pictures;
    for (int i = 0; i < 7; ++i)
      pictures.push_back({i * 1000, types[i], numbers[i], 1000, 1'000'000 + numbers[i] * kPeriod});
    auto source = std::make_unique<TableSource>(pictures);
    source->Open("table", 7000);
    navigator.OpenFrameList(std::move(source), nullptr, 1, "table", 7000);
  }
  CMNavigator navigator{nullptr, nullptr, nullptr};
};

TEST_F(PictureNaming, ADroppedPictureLeavesTheLaterOnesOnTheirOwnNumbers) {
  // Seek to 1: pictures 1, 2, (3 dropped), 4, 5 arrive at their times.
  for (const int32_t shown : {1, 2, 4, 5})
    EXPECT_EQ(DisplayNumberOf(navigator, 1, true, (shown - 1) * kPeriod, 0), shown);
}

TEST_F(PictureNaming, TimesOffByLessThanHalfAPeriodStillNameThePicture) {
  EXPECT_EQ(DisplayNumberOf(navigator, 0, true, 3 * kPeriod + kPeriod / 3, 0), 3);
  EXPECT_EQ(DisplayNumberOf(navigator, 0, true, 3 * kPeriod - kPeriod / 3, 0), 3);
}

TEST_F(PictureNaming, APictureFarFromEveryRecordIsNoPicture) {
  EXPECT_EQ(DisplayNumberOf(navigator, 0, true, 40 * kPeriod, 0), std::nullopt);
  EXPECT_EQ(DisplayNumberOf(navigator, 0, true, -5 * kPeriod, 0), std::nullopt);
}

TEST_F(PictureNaming, APictureWithoutATimeIsCounted) {
  EXPECT_EQ(DisplayNumberOf(navigator, 2, false, 0, 4), 4);
}

TEST_F(PictureNaming, ATargetNotInTheListFallsBackOnTheCount) {
  EXPECT_EQ(DisplayNumberOf(navigator, 99, true, 0, 5), 5);
}

// Pictures 3 and 4 share a time (sample 3 lasts nothing): the count tells
// them apart, even where the decoder moved the second one's time towards
// the next picture; away from such a pair the time still names the picture.
TEST(PictureNamingAtASharedTime, TheCountTellsThePairApart) {
  std::vector<TablePicture> pictures;
  for (int32_t i = 0; i < 7; ++i)
    pictures.push_back({i * 1000, i == 0 ? 0 : 1, i, 1000, (i <= 3 ? i : i - 1) * kPeriod});
  auto source = std::make_unique<TableSource>(pictures);
  source->Open("table", 7000);
  CMNavigator navigator{nullptr, nullptr, nullptr};
  ASSERT_EQ(navigator.OpenFrameList(std::move(source), nullptr, 1, "table", 7000), S_OK);
  struct Shown {
    int64_t start;
    int64_t counted;
    int32_t number;
  };
  const Shown shown[] = {{3 * kPeriod, 3, 3},
                         {3 * kPeriod, 4, 4},
                         {3 * kPeriod + kPeriod * 2 / 3, 4, 4},
                         {4 * kPeriod, 5, 5},
                         // A count gone astray (a picture dropped) is not followed.
                         {5 * kPeriod, 4, 6}};
  for (const Shown& s : shown)
    EXPECT_EQ(DisplayNumberOf(navigator, 0, true, s.start, s.counted), s.number) << s.start << " " << s.counted;
}

}  // namespace
