/*
 * Checks the picture list built from a frame-index source: display numbers, times, groups, size
 * figures and the frame rate estimate. Test tables go through a source held in memory, so each
 * expected value can be worked out by hand or taken from a fixture's oracle. The helper below runs
 * the list's steps in one fixed order, and the tests then read the finished records, figures and
 * number map. Records stay in stream order, while a record's number gives its place in display
 * order.
 */
#include "mainprog/backend/frame_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "mainprog/backend/tests/oracle_source.h"
#include "mainprog/backend/tests/table_source.h"

namespace {

// The source is gone once this returns, so tests see only what the list took from it while
// building. Callers that pass a named vector keep their own copy to compare with.
std::unique_ptr<FrameList> Built(std::vector<TablePicture> pictures, int32_t kind = kStreamMpeg,
                                 int64_t fileSize = 0) {
  TableSource source(std::move(pictures));
  source.Open("media", fileSize);
  auto list = std::make_unique<FrameList>();
  list->Build(source, kind, nullptr);
  list->BuildMaps(nullptr);
  list->CheckVariableFrameRate();
  list->ComputeAverages(fileSize);
  return list;
}

TEST(FrameList, AviPicturesAreNumberedInTheOrderTheyAreShown) {
  const OraclePictures oracle = ReadOraclePictures("avi_mpeg4.avi");
  ASSERT_EQ(oracle.pictures.size(), 50u);
  const auto list = Built(oracle.pictures, kStreamAvi);
  for (size_t i = 0; i < list->records.size(); ++i)
    EXPECT_EQ(list->records[i].number, oracle.displayRow[i]) << "picture " << i << " at " << oracle.pictures[i].offset;
}

TEST(FrameList, AviPicturesTakeTheTimeOfTheirDisplaySlot) {
  const auto list = Built(PicturesOfTypes("IPBBP"), kStreamAvi);
  // Both B pictures are shown before the P that precedes them in the stream, so that P moves from
  // place 1 to 3. Its time follows the number: 3 * 400,000 = 1,200,000.
  const std::vector<int32_t> numbers = {0, 3, 1, 2, 4};
  for (size_t i = 0; i < numbers.size(); ++i) {
    EXPECT_EQ(list->records[i].number, numbers[i]);
    EXPECT_EQ(list->records[i].time, numbers[i] * 400'000);
  }
}

struct GopCase {
  const char* types;
  std::vector<int32_t> gops;
};

class FrameListGop : public ::testing::TestWithParam<GopCase> {};

TEST_P(FrameListGop, CountsGroupsByIPictures) {
  const auto list = Built(PicturesOfTypes(GetParam().types));
  std::vector<int32_t> gops;
  for (const FrameEntry& r : list->records) gops.push_back(r.gop);
  EXPECT_EQ(gops, GetParam().gops);
}

INSTANTIATE_TEST_SUITE_P(Starts, FrameListGop,
                         ::testing::Values(GopCase{"IBBPIBP", {0, 0, 0, 0, 1, 1, 1}},
                                           GopCase{"PBBIPI", {0, 0, 0, 1, 1, 2}}));

TEST(FrameList, APictureOfUnknownTypeStartsNoGroupAndCountsOnlyInTheTotal) {
  std::vector<TablePicture> pictures = PicturesOfTypes("IPBBPBBIBB");
  pictures[2].type = kFrameUnknown;
  const auto list = Built(pictures);
  std::vector<int32_t> gops, types;
  for (const FrameEntry& r : list->records) {
    gops.push_back(r.gop);
    types.push_back(r.type);
  }
  EXPECT_EQ(gops, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(types[2], kFrameUnknown);
  EXPECT_EQ(list->figures.largestSizeOfType[kFrameI], 1007);
  EXPECT_EQ(list->figures.averageSizeOfType[kFrameB], (1003 + 1005 + 1006 + 1008 + 1009) / 5);
}

TEST(FrameList, FiguresCompareSizesWithoutSignAndPerType) {
  std::vector<TablePicture> pictures = PicturesOfTypes("IPBP");
  pictures[0].size = 0x80000000LL;  // above int32: the largest, not the smallest
  pictures[1].size = 10;
  pictures[2].size = 20;
  pictures[3].size = 30;
  const auto list = Built(pictures);
  EXPECT_EQ(list->figures.largestSize, 0x80000000u);
  EXPECT_EQ(list->figures.smallestSize, 10u);
  EXPECT_EQ(list->figures.averageSizeOfType[kFrameP], 20);
  EXPECT_EQ(list->figures.largestSizeOfType[kFrameP], 30);
  EXPECT_EQ(list->figures.averageSizeOfType[kFrameB], 20);
  EXPECT_EQ(list->figures.largestNumber, 3);
}

TEST(FrameList, AveragesAt25PicturesASecondUseWindowsOf24Around) {
  std::vector<TablePicture> pictures = PicturesOfTypes(std::string(100, 'P'));
  // 101 is prime, so the 100 sizes all differ (50 to 150) and a window shifted by one picture
  // gives a different sum.
  for (size_t i = 0; i < pictures.size(); ++i) pictures[i].size = static_cast<int64_t>((i * 37) % 101 + 50);
  const auto list = Built(pictures, kStreamMpeg, 100 * 1000);
  ASSERT_NEAR(list->EstimateFrameRate(), 25.0, 1e-9);
  const auto sizeAt = [&](int64_t k) { return static_cast<int64_t>(pictures[static_cast<size_t>(k)].size); };
  for (int64_t j = 0; j < 100; ++j) {
    int64_t sum = 0, count = 0;
    // The window holds 12 pictures before, the picture itself and 11 after. It is cut off at the
    // ends and divided by what remains: 12 pictures for the first, 13 for the last.
    for (int64_t k = std::max<int64_t>(0, j - 12); k <= std::min<int64_t>(99, j + 11); ++k, ++count) sum += sizeAt(k);
    EXPECT_EQ(list->records[static_cast<size_t>(j)].windowAverage, sum / count) << j;
  }
  // The running average starts as the mean of the first 25 sizes, one second's worth, and each
  // later picture then weighs 1/25. The fraction is carried on in the float; only the stored value
  // is truncated.
  float a = 0;
  for (int k = 0; k < 25; ++k) a += static_cast<float>(sizeAt(k));
  a /= 25;
  EXPECT_EQ(list->records[0].runningAverage, static_cast<int32_t>(a));
  a = (24 * a + static_cast<float>(sizeAt(1))) / 25;
  EXPECT_EQ(list->records[1].runningAverage, static_cast<int32_t>(a));
  EXPECT_EQ(list->figures.averageSizeFromFileSize, 1000);
}

TEST(FrameList, AnEstimateBelowOnePictureASecondStillWeighsOnePicture) {
  const auto list = Built(PicturesOfTypes("IPPP", 20'000'000));  // half a picture a second
  ASSERT_NEAR(list->EstimateFrameRate(), 0.5, 1e-9);
  for (const FrameEntry& r : list->records) {
    // With a weight of one picture nothing of the earlier average remains, so each record shows
    // its own size.
    EXPECT_EQ(r.runningAverage, r.size);
    EXPECT_EQ(r.windowAverage, 0);
  }
}

struct RateCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* label;
  std::vector<int64_t> times;
  bool variable;
};

class FrameListRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(FrameListRate, FlagsVariableRateOnlyWhenTheStepChangesBeyondRounding) {
  std::vector<TablePicture> pictures = PicturesOfTypes(std::string(GetParam().times.size(), 'P'));
  // With P pictures only, stream order is also display order, so the steps compared are those
  // between neighbouring entries. The NTSC steps alternate between 333,666 and 333,667, a
  // difference of 1 that must pass as rounding.
  for (size_t i = 0; i < pictures.size(); ++i) pictures[i].time = GetParam().times[i];
  EXPECT_EQ(Built(pictures)->figures.variableFrameRate, GetParam().variable);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, FrameListRate,
    ::testing::Values(RateCase{"Constant25", {0, 400000, 800000, 1200000, 1600000}, false},
                      RateCase{"Ntsc30TruncatedTo100ns", {0, 333666, 667333, 1001000, 1334666, 1668333}, false},
                      RateCase{"ReallyVariable", {0, 400000, 800000, 1300000, 1700000}, true},
                      RateCase{"TwoPicturesNeverVariable", {0, 999}, false},
                      // A damaged file's times: steps too long for a difference.
                      RateCase{"StepPastTheRange", {INT64_MIN, 0, INT64_MAX}, true},
                      RateCase{"StepChangePastTheRange", {0, INT64_MAX, 0}, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FrameList, EstimateOnMp4TimesStartingAtTheCompositionOffsetIs25) {
  const OraclePictures oracle = ReadOraclePictures("mp4_h264_aac.mp4");
  std::vector<int64_t> order(oracle.pts);
  std::sort(order.begin(), order.end());
  std::vector<TablePicture> pictures = oracle.pictures;
  for (size_t i = 0; i < pictures.size(); ++i) {
    // The demultiplexer's times: 100 ns units, shifted by the 0.08 s offset.
    pictures[i].time = oracle.pts[i] * 10'000'000 / 12800 + 800'000;
    // The display number is the count of smaller time stamps, found as the position in the sorted
    // copy.
    pictures[i].number = static_cast<int32_t>(std::lower_bound(order.begin(), order.end(), oracle.pts[i]) - order.begin());
  }
  EXPECT_NEAR(Built(pictures, kStreamMp4)->EstimateFrameRate(), 25.0, 0.005);
}

TEST(FrameList, ASourceAnsweringZeroEverywhereBuildsWithoutFault) {
  // Equal numbers collapse into a single map entry, while all 1000 records remain. With no time
  // span to divide by, the rate falls back to 30. The file size exceeds 32 bits, but 2^40 / 1000 =
  // 1,099,511,627 fits, so the division has to come before the narrowing.
  std::vector<TablePicture> pictures(1000);  // all zero: same number, offset, time
  const auto list = Built(pictures, kStreamMpeg, int64_t{1} << 40);
  EXPECT_EQ(list->records.size(), 1000u);
  EXPECT_EQ(list->byNumber.Size(), 1u);
  EXPECT_EQ(list->EstimateFrameRate(), 30.0);
  EXPECT_EQ(list->figures.averageSizeFromFileSize, static_cast<int32_t>((int64_t{1} << 40) / 1000));
}

}  // namespace
