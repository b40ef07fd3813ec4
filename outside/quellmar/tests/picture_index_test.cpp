#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "outside/quellmar/picture_index.h"

namespace quellmar {
namespace {

// A GOP-structured list in file order: type letters, display numbers.
PictureIndex Make(const std::string& types, const std::vector<int32_t>& numbers) {
  std::vector<IndexEntry> entries;
  for (size_t i = 0; i < types.size(); ++i) {
    IndexEntry e;
    e.number = numbers[i];
    e.time = numbers[i] * 400000LL;
    e.offset = static_cast<int64_t>(i) * 1000;
    e.idr = types[i] == 'D';
    e.intra = e.idr || types[i] == 'I';
    entries.push_back(e);
  }
  PictureIndex index;
  index.Assign(std::move(entries));
  return index;
}

struct StartCase {
  const char* name;
  std::string types;
  std::vector<int32_t> numbers;
  bool h264;
  size_t target;
  std::optional<size_t> start;  // none: from the file's start
};

class StartForTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartForTest, StartsWhereTheTargetAndEveryLaterPictureDecode) {
  const StartCase& c = GetParam();
  EXPECT_EQ(Make(c.types, c.numbers).StartFor(c.target, c.h264), c.start);
}

// Closed: I P B B I P B B (numbers 0 3 1 2 4 7 5 6); open: the B pictures
// after the second I are shown before it.
INSTANTIATE_TEST_SUITE_P(
    Lists, StartForTest,
    ::testing::Values(StartCase{"IntraItself", "IPBBIPBB", {0, 3, 1, 2, 4, 7, 5, 6}, false, 4, 4},
                      StartCase{"PFromItsIntra", "IPBBIPBB", {0, 3, 1, 2, 4, 7, 5, 6}, false, 5, 4},
                      StartCase{"BFromItsIntra", "IPBBIPBB", {0, 3, 1, 2, 4, 7, 5, 6}, false, 7, 4},
                      StartCase{"OpenGopLeadingBOneFurtherBack", "IPBBIBBP", {0, 3, 1, 2, 6, 4, 5, 9}, false, 5, 0},
                      StartCase{"H264NonIdrIntraOneFurtherBack", "DPBBIPBB", {0, 3, 1, 2, 4, 7, 5, 6}, true, 5, 0},
                      StartCase{"H264IdrItself", "DPBBDPBB", {0, 3, 1, 2, 4, 7, 5, 6}, true, 5, 4},
                      StartCase{"H264NonIdrIntraWithoutIdrBeforeStartsAtTheTop", "PBIPBB", {1, 0, 2, 5, 3, 4}, true,
                                4, std::nullopt},
                      // A file cut inside a group: the pictures before its
                      // first intra picture, and the leading B pictures of
                      // that one, are read from the file's start.
                      StartCase{"NoIntraBeforeStartsAtTheTop", "PPBB", {0, 3, 1, 2}, false, 3, std::nullopt},
                      StartCase{"LeadingBOfTheFirstIntraStartsAtTheTop", "PBIBBP", {1, 0, 4, 2, 3, 5}, false, 3,
                                std::nullopt},
                      StartCase{"FirstIntraOfACutFileItself", "PBIBBP", {1, 0, 4, 2, 3, 5}, false, 2, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureIndexTest, MatchSkipsPicturesTheFileDoesNotHaveAndRefusesOthers) {
  const PictureIndex index = Make("IPBB", {0, 3, 1, 2});
  EXPECT_EQ(index.Match(0, 0), 0u);
  EXPECT_EQ(index.Match(1, 3000), 3u);
  EXPECT_EQ(index.Match(2, 1000), std::nullopt);  // behind the expected entry
  EXPECT_EQ(index.Match(0, 1234), std::nullopt);
}

TEST(PictureIndexTest, DurationIsTheLastTimePlusOnePeriod) {
  EXPECT_EQ(Make("IPBB", {0, 3, 1, 2}).Duration(), 4 * 400000LL);
  EXPECT_EQ(PictureIndex().Duration(), 0);
}

}  // namespace
}  // namespace quellmar
