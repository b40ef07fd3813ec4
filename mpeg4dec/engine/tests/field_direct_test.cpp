// The arithmetic of interlaced prediction: field direct mode's distances
// per field order and co-located field selectors and the frame period they
// count in, the vector a field macroblock leaves for its neighbours, and the
// selector check.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/frame_period.h"
#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

struct DistanceCase {
  const char* name;
  bool topFieldFirst;
  int32_t topRef, bottomRef;
  int64_t trb, trd;  // frame distances in frames
  FieldDirectDistances expected;
  bool positive;
};

const DistanceCase kDistances[] = {
    {"BottomFirstBothFromTheirOwnField", false, 0, 0, 1, 3, {2, 6, 1, 5}, true},
    {"BottomFirstBothFromTheBottomField", false, 1, 1, 1, 3, {3, 7, 2, 6}, true},
    {"TopFirstBothFromTheTopField", true, 0, 0, 1, 3, {2, 6, 3, 7}, true},
    // Index 6: the top field one field closer, the bottom one field further.
    {"TopFirstTopFromBottomBottomFromTop", true, 1, 0, 1, 3, {1, 5, 3, 7}, true},
    {"TopFirstBothFromTheBottomField", true, 1, 1, 2, 3, {3, 5, 4, 6}, true},
    // The B-VOP at the past reference's time: damage, distances not positive.
    {"CurrentTimeAtThePastReference", false, 0, 0, 0, 3, {0, 6, -1, 5}, false},
    {"CurrentTimeAtThePastReferenceTopFirst", true, 1, 0, 0, 3, {-1, 5, 1, 7}, false},
};

class FieldDirect : public testing::TestWithParam<DistanceCase> {};

TEST_P(FieldDirect, AdjustsEachFieldsDistancesByFieldOrderAndSelectors) {
  const DistanceCase& c = GetParam();
  const FieldDirectDistances d = FieldDirectAdjust(c.topFieldFirst, c.topRef, c.bottomRef, c.trb, c.trd);
  EXPECT_EQ(d.trbTop, c.expected.trbTop);
  EXPECT_EQ(d.trdTop, c.expected.trdTop);
  EXPECT_EQ(d.trbBottom, c.expected.trbBottom);
  EXPECT_EQ(d.trdBottom, c.expected.trdBottom);
  EXPECT_EQ(d.Positive(), c.positive);
}

INSTANTIATE_TEST_SUITE_P(Distances, FieldDirect, testing::ValuesIn(kDistances),
                         [](const testing::TestParamInfo<DistanceCase>& info) { return std::string(info.param.name); });

// The frame period field direct mode counts in, from the VOP headers read
// (time in ticks; B marks a B-VOP, R a new layer header).
struct PeriodCase {
  const char* name;
  int32_t fixedIncrement;  // fixed_vop_time_increment, 0 without a fixed VOP rate
  std::vector<std::pair<char, int64_t>> vops;
  int64_t expected;
};

const PeriodCase kPeriods[] = {
    {"NothingReadYet", 0, {}, 0},
    // A frame lost before the first B-VOP: two frames from both references.
    {"FirstBVopTwoFramesFromItsReferences", 0, {{'I', 0}, {'P', 4}, {'B', 2}}, 2},
    {"TheNextBVopTellsTheFrame", 0, {{'I', 0}, {'P', 4}, {'B', 2}, {'B', 3}}, 1},
    {"OneBVopNextToItsFutureReference", 0, {{'I', 0}, {'P', 3003}, {'B', 2002}}, 1001},
    {"ReferencesWithoutBVops", 0, {{'I', 0}, {'P', 2}, {'P', 3}}, 1},
    {"AFixedVopRateStatesIt", 1, {{'I', 0}, {'P', 4}, {'B', 2}}, 1},
    // After a layer header only what follows it counts: a seek that starts
    // there reads the same.
    {"ALayerHeaderStartsAfresh", 0, {{'I', 0}, {'P', 2}, {'B', 1}, {'R', 0}, {'I', 8}, {'P', 12}, {'B', 10}}, 2},
    // A B-VOP whose past reference came before the layer header.
    {"BVopBeforeTheFirstReferenceAfterALayerHeader", 0, {{'R', 0}, {'I', 16}, {'B', 14}}, 2},
    // A not-coded VOP holding the place of the reference it repeats.
    {"ARepeatedTimeIsNoDistance", 0, {{'I', 0}, {'P', 2}, {'P', 2}}, 2},
};

class LayerFramePeriod : public testing::TestWithParam<PeriodCase> {};

TEST_P(LayerFramePeriod, IsTheSmallestDistanceBetweenVopsSinceTheLayerHeaderUnlessFixed) {
  const PeriodCase& c = GetParam();
  LayerState layer;
  layer.fixed_vop_rate = c.fixedIncrement != 0;
  layer.fixed_vop_time_increment = c.fixedIncrement;
  FramePeriod period;
  for (const auto& [type, time] : c.vops) {
    if (type == 'R') period.Restart();
    else period.NoteVop(time, type == 'B');
  }
  EXPECT_EQ(period.Ticks(layer), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Vops, LayerFramePeriod, testing::ValuesIn(kPeriods),
                         [](const testing::TestParamInfo<PeriodCase>& info) { return std::string(info.param.name); });

struct AverageCase {
  const char* name;
  MotionVector top, bottom, expected;
};

// Half the sum, made odd wherever the sum has a fraction.
const AverageCase kAverages[] = {
    {"EvenSum", {4, 8}, {2, 4}, {3, 6}},
    {"QuarterFractions", {1, 2}, {0, 0}, {1, 1}},
    {"OddSumStaysOdd", {3, 6}, {2, 4}, {3, 5}},
    {"NegativeSumsRoundTheSameWay", {-3, -2}, {0, 0}, {-1, -1}},
    {"NegativeEvenSum", {-4, -6}, {-2, -2}, {-3, -4}},
};

class FieldAverage : public testing::TestWithParam<AverageCase> {};

TEST_P(FieldAverage, GivesTheNeighboursPredictionOfAFieldMacroblock) {
  const AverageCase& c = GetParam();
  EXPECT_EQ(FieldAverageMv(c.top, c.bottom), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Vectors, FieldAverage, testing::ValuesIn(kAverages),
                         [](const testing::TestParamInfo<AverageCase>& info) { return std::string(info.param.name); });

TEST(FieldSelectors, OnlyFieldsZeroAndOneAreValid) {
  for (int32_t top : {0, 1})
    for (int32_t bottom : {0, 1}) EXPECT_TRUE(FieldSelectorsValid(top, bottom)) << top << ", " << bottom;
  EXPECT_FALSE(FieldSelectorsValid(2, 0));
  EXPECT_FALSE(FieldSelectorsValid(0, 2));
  EXPECT_FALSE(FieldSelectorsValid(-1, 1));
  EXPECT_FALSE(FieldSelectorsValid(1, 3));
}

}  // namespace
}  // namespace mpeg4dec_test
