// The numbers a source gives its pictures: from their times where frame
// positions are time slots, else counted from the position moved to.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "qualitycmp/graph/picture_numbering.h"

namespace {

constexpr int64_t kNtscThousand = 333'666'667;  // 1000 frames at 30000/1001

struct NumberingCase {
  const char* name;
  int64_t position, thousandFrames;
  std::vector<std::optional<int64_t>> starts;
  std::vector<int64_t> numbers;
};

class PictureNumberingCases : public testing::TestWithParam<NumberingCase> {};

TEST_P(PictureNumberingCases, NumbersEachPictureAsFullPlayDoes) {
  const auto& c = GetParam();
  PictureNumbering numbering;
  numbering.Restart(c.position, c.thousandFrames);
  std::vector<int64_t> numbers;
  for (const auto& start : c.starts) numbers.push_back(numbering.Next(start));
  EXPECT_EQ(numbers, c.numbers);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureNumberingCases,
    testing::Values(
        // Slots 2, 3, 4 and 6 after a move to the dropped slot 1.
        NumberingCase{"GapsKeepTheirSlots", 1, kNtscThousand, {333667, 667333, 1001000, 1668333}, {2, 3, 4, 6}},
        // A picture before the position (decoded ahead of it) is numbered before it.
        NumberingCase{"EarlierThanThePosition", 30, kNtscThousand, {-333667, 0, 333667}, {29, 30, 31}},
        NumberingCase{"CountedWithoutPeriod", 7, 0, {5000000, 9000000, std::nullopt}, {7, 8, 9}},
        NumberingCase{"APictureWithoutTimeFollowsTheOneBefore", 0, kNtscThousand, {0, 1334667, std::nullopt}, {0, 4, 5}},
        NumberingCase{"AnAbsurdTimeIsCounted", 0, 1, {0, INT64_MAX, INT64_MIN}, {0, 1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
