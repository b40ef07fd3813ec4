// The numbers a source gives its pictures: full play's count, reached from
// the pictures' times where frame positions are time slots, some of them
// empty.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "qualitycmp/graph/picture_numbering.h"

namespace {

constexpr int64_t kNtscThousand = 333'666'667;  // 1000 frames at 30000/1001

struct NumberingCase {
  const char* name;
  std::vector<int64_t> emptySlots;
  int64_t slot, thousandFrames;
  std::vector<std::optional<int64_t>> starts;
  std::vector<int64_t> numbers;
};

class PictureNumberingCases : public testing::TestWithParam<NumberingCase> {};

TEST_P(PictureNumberingCases, NumbersEachPictureAsFullPlayDoes) {
  const auto& c = GetParam();
  PictureNumbering numbering;
  numbering.SetEmptySlots(c.emptySlots);
  numbering.Restart(c.slot, c.thousandFrames);
  std::vector<int64_t> numbers;
  for (const auto& start : c.starts) numbers.push_back(numbering.Next(start));
  EXPECT_EQ(numbers, c.numbers);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureNumberingCases,
    testing::Values(
        // Slots 2, 3, 4 and 6 after a move to the empty slot 1 are full
        // play's pictures 1, 2, 3 and 4.
        NumberingCase{"EmptySlotsAreNoPictures", {5, 1, 9}, 1, kNtscThousand, {333667, 667333, 1001000, 1668333},
                      {1, 2, 3, 4}},
        // A picture before the position (decoded ahead of it) is numbered before it.
        NumberingCase{"EarlierThanThePosition", {}, 30, kNtscThousand, {-333667, 0, 333667}, {29, 30, 31}},
        NumberingCase{"CountedWithoutPeriod", {}, 7, 0, {5000000, 9000000, std::nullopt}, {7, 8, 9}},
        NumberingCase{"APictureWithoutTimeFollowsTheOneBefore", {}, 0, kNtscThousand, {0, 1334667, std::nullopt},
                      {0, 4, 5}},
        NumberingCase{"AnAbsurdTimeIsCounted", {}, 0, 1, {0, INT64_MAX, INT64_MIN}, {0, 1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SlotCase {
  std::vector<int64_t> emptySlots;
  int64_t number, slot;
};

class SlotOfCases : public testing::TestWithParam<SlotCase> {};

TEST_P(SlotOfCases, IsThePositionThatShowsThePicture) {
  PictureNumbering numbering;
  numbering.SetEmptySlots(GetParam().emptySlots);
  EXPECT_EQ(numbering.SlotOf(GetParam().number), GetParam().slot);
}

INSTANTIATE_TEST_SUITE_P(Cases, SlotOfCases,
                         testing::Values(SlotCase{{}, 7, 7}, SlotCase{{1, 5, 9}, 0, 0}, SlotCase{{1, 5, 9}, 1, 2},
                                         SlotCase{{1, 5, 9}, 4, 6}, SlotCase{{1, 5, 9}, 7, 10},
                                         SlotCase{{1, 2}, 1, 3}, SlotCase{{1, 2}, 57, 59}));

}  // namespace
