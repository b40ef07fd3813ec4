// Matching what the stream says of its pictures to the index's entries:
// sizes by entry offset, times from the time stamps with the index's
// spacing between them.

#include "mainprog/backend/sources/picture_measures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int64_t kFrame = 400'000;  // 25 pictures a second, in 100 ns
constexpr int64_t kTicks = 3600;     // the same in 90 kHz

// Pictures with stamps `pts` (none: -1) at offsets 100, 200, ...; the
// index lists them at the same offsets, its times counted evenly from 0.
struct Stream {
  PictureMeasures measures;
  std::vector<int64_t> offsets, times;
};

Stream Make(const std::vector<int64_t>& pts, const std::vector<int64_t>& indexTimes) {
  Stream s;
  s.measures.multiplex = true;
  for (size_t i = 0; i < pts.size(); ++i) {
    const int64_t offset = 100 * int64_t(i + 1);
    PictureMeasure m{offset, 1000 + int64_t(i), std::nullopt};
    if (pts[i] >= 0) m.pts = pts[i];
    s.measures.pictures.push_back(m);
    s.offsets.push_back(offset);
  }
  s.times = indexTimes;
  return s;
}

struct TimeCase {
  const char* name;
  std::vector<int64_t> pts;
  std::vector<int64_t> indexTimes;
  std::vector<int64_t> expected;
};

class MatchedTimes : public testing::TestWithParam<TimeCase> {};

TEST_P(MatchedTimes, FollowTheStampsWithTheIndexsSpacing) {
  const TimeCase& c = GetParam();
  const Stream s = Make(c.pts, c.indexTimes);
  const EntryMeasures matched = MatchMeasures(s.measures, s.offsets, s.times);
  EXPECT_EQ(matched.times, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatchedTimes,
    testing::Values(
        TimeCase{"Even", {9000, 9000 + kTicks, 9000 + 2 * kTicks}, {0, kFrame, 2 * kFrame}, {0, kFrame, 2 * kFrame}},
        // I P B in coding order, shown I B P: the first shown is at 0.
        TimeCase{"Reordered", {9000 + kTicks, 9000 + 3 * kTicks, 9000 + 2 * kTicks},
                 {0, 2 * kFrame, kFrame}, {0, 2 * kFrame, kFrame}},
        // Two pictures lost before the third: the index closes the gap, the
        // stamps keep it.
        TimeCase{"LostPictures", {9000, 9000 + kTicks, 9000 + 4 * kTicks}, {0, kFrame, 2 * kFrame},
                 {0, kFrame, 4 * kFrame}},
        // A picture without its own stamp takes the index's step from the
        // last stamped one.
        TimeCase{"SharedPacket", {9000, -1, 9000 + 5 * kTicks, -1}, {0, kFrame, 2 * kFrame, 3 * kFrame},
                 {0, kFrame, 5 * kFrame, 6 * kFrame}},
        TimeCase{"LeadingUnstamped", {-1, 9000 + kTicks}, {0, kFrame}, {0, kFrame}},
        // The 33-bit clock wraps between two pictures.
        TimeCase{"Wrap", {(int64_t{1} << 33) - kTicks, 0, kTicks}, {0, kFrame, 2 * kFrame}, {0, kFrame, 2 * kFrame}},
        // A jump back of a minute is a break in the clock: stepped over.
        TimeCase{"BreakBackwards", {5'400'000, 5'400'000 + kTicks, 9000}, {0, kFrame, 2 * kFrame},
                 {0, kFrame, 2 * kFrame}},
        // No stamps at all: the index's times stay.
        TimeCase{"NoStamps", {-1, -1}, {0, kFrame}, {}}),
    [](const testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.name); });

TEST(MatchedTimes, ADamagedIndexsTimesGiveTimesFromZeroOn) {
  // Times no stream has, at both ends of the range: no sum may overflow.
  const Stream s = Make({9000, 9000 + kTicks, 9000 + 2 * kTicks}, {INT64_MIN, INT64_MAX, INT64_MIN + 1});
  const EntryMeasures matched = MatchMeasures(s.measures, s.offsets, s.times);
  ASSERT_EQ(matched.times.size(), 3u);
  EXPECT_EQ(*std::min_element(matched.times.begin(), matched.times.end()), 0);
}

TEST(MatchedSizes, APictureTakesTheEntryItsOffsetNamesAndAnEntryNoPictureNamesStaysZero) {
  Stream s = Make({9000, 9000 + kTicks, 9000 + 2 * kTicks}, {0, kFrame, 2 * kFrame});
  // The index lists a picture the stream's reading did not find.
  s.offsets.insert(s.offsets.begin() + 1, 150);
  s.times.insert(s.times.begin() + 1, kFrame / 2);
  const EntryMeasures matched = MatchMeasures(s.measures, s.offsets, s.times);
  EXPECT_EQ(matched.sizes, (std::vector<int64_t>{1000, 0, 1001, 1002}));
}

TEST(MatchedSizes, AnElementaryStreamGivesNoTimes) {
  Stream s = Make({9000, 9000 + kTicks}, {0, kFrame});
  s.measures.multiplex = false;
  EXPECT_TRUE(MatchMeasures(s.measures, s.offsets, s.times).times.empty());
}

}  // namespace
