/*
 * Checks the ssim plug-in against the double-precision reference, and its region handling,
 * averages and small or dark pictures against values known in advance. A region does not restrict
 * which windows are measured; it only decides whether the pair is measured at all, which the
 * SsimRegionGate cases cover. Windows are weighted by luma brightness, in chroma too, so several
 * tests turn on how bright the luma plane is. Averages live in the MetricHost, and tests that look
 * at them depend on the order of their Compute and Reset calls.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "metrics/ssim/ssim_window.h"
#include "metrics/tests/metric_host.h"
#include "metrics/tests/pair_cases.h"
#include "metrics/tests/reference.h"

namespace metric_test {
namespace {

class SsimAgainstReference : public testing::TestWithParam<PairCase> {};

// Every plane is measured whole, whatever the region (once it is measured).
TEST_P(SsimAgainstReference, WeightedMeanOverEveryWindowMatches) {
  const PairCase& c = GetParam();
  const PicturePair pair = MakeCasePair(c);
  // The reference takes no region, while the plug-in gets one. The two agree only if the plug-in
  // measures the planes whole for each of these cases.
  const reference::Triple ref = reference::Ssim(pair.a, pair.b);
  MetricHost host("ssim");
  ASSERT_TRUE(host.Loaded());
  const Values v = host.Compute(c.region, pair.a.bytes.data(), pair.b.bytes.data(), pair.a.layout);
  for (int p = 0; p < 3; ++p) ExpectClose(v.cur[p], ref[p], "plane " + std::to_string(p));
  ExpectClose(v.curYuv, 0.8 * ref[0] + 0.1 * ref[1] + 0.1 * ref[2], "combined");
}

// The reference weights chroma windows as 4:2:0 does.
std::vector<PairCase> FourTwoZeroCases() {
  // The luma map in reference::Ssim has lumaHeight / 2 rows, so a chroma plane as high as the luma
  // plane would index past its end.
  std::vector<PairCase> cases;
  for (const PairCase& c : AllPairCases())
    if (c.format == PlaneLayout::kYv12) cases.push_back(c);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Pairs, SsimAgainstReference, testing::ValuesIn(FourTwoZeroCases()), PairCaseName);

TEST(SsimMetric, IdenticalBrightPicturesGiveOne) {
  const PicturePair pair = MakePair(Pattern::kRandom, PlaneLayout::kYv12, 64, 48, 4);
  MetricHost host("ssim");
  const Values v = host.Compute({0, 0, 0, 64, 48}, pair.a.bytes.data(), pair.a.bytes.data(), pair.a.layout);
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(v.cur[k], 1.0f);
  EXPECT_FLOAT_EQ(v.curYuv, 1.0f);
}

// Nothing weighs: every window is darker than 40.
TEST(SsimMetric, PictureDarkerThan40GivesOne) {
  PicturePair pair = MakePair(Pattern::kRandom, PlaneLayout::kYv12, 64, 48, 4);
  // Luma of a falls to at most 31 and b to half of that, so every weight is 0. The chroma bytes
  // still differ, but chroma windows take their weight from the luma map and read 1 as well.
  for (size_t i = 0; i < static_cast<size_t>(64 * 48); ++i) pair.a.bytes[i] /= 8, pair.b.bytes[i] = pair.a.bytes[i] / 2;
  MetricHost host("ssim");
  const Values v = host.Compute({0, 0, 0, 64, 48}, pair.a.bytes.data(), pair.b.bytes.data(), pair.a.layout);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(v.cur[k], 1.0f);
}

// The weight rises linearly from 0 at 40 to 1 at 50, so 45 gives (45 - 40) × 0.1 = 0.5. The other
// two values pin both ends of the ramp.
TEST(SsimMetric, BrighterWindowOf45CountsHalf) {
  EXPECT_FLOAT_EQ(SsimWeight(45.0f), 0.5f);
  EXPECT_EQ(SsimWeight(39.9f), 0.0f);
  EXPECT_EQ(SsimWeight(50.0f), 1.0f);
}

// One region and whether the plug-in is expected to measure a 64×48 picture with it. The name
// becomes the test name, so it must be unique and made of characters googletest accepts.
struct GateCase {
  const char* name;
  MetricRegion region;
  bool measured;
};
// googletest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min(), kIntMax = std::numeric_limits<int32_t>::max();

class SsimRegionGate : public testing::TestWithParam<GateCase> {};

// A degenerate rectangle, or an inside rectangle at most 10 pixels across,
// is not measured: the current values read 1 and the averages are kept.
TEST_P(SsimRegionGate, MeasuresOnlyRectanglesWideEnough) {
  const GateCase& c = GetParam();
  const PicturePair first = MakePair(Pattern::kRandom, PlaneLayout::kYv12, 64, 48, 4);
  const PicturePair pair = MakePair(Pattern::kRamp, PlaneLayout::kYv12, 64, 48, 4);
  MetricHost host("ssim");
  // Gives the averages a known value first. The second pair has another pattern, so measuring it
  // moves the averages and skipping it leaves them alone.
  const Values before = host.Compute({0, 0, 0, 64, 48}, first.a.bytes.data(), first.b.bytes.data(), first.a.layout);
  const Values v = host.Compute(c.region, pair.a.bytes.data(), pair.b.bytes.data(), pair.a.layout);
  const reference::Triple whole = reference::Ssim(pair.a, pair.b);
  if (c.measured) {
    ExpectClose(v.cur[0], whole[0], "measured over the whole plane");
    // Being measured has to reach the averages as well as the current values.
    EXPECT_NE(v.avg[0], before.avg[0]);
  } else {
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(v.cur[k], 1.0f);
      // Exact equality: the 1 shown as the current value must not be averaged in.
      EXPECT_EQ(v.avg[k], before.avg[k]);
    }
  }
}

// The limit lies between 10 and 11 pixels, and x from 54 to 1000 leaves exactly 10 on a picture 64
// wide. In the cases at the integer limits, subtracting the corners in 32 bits would overflow;
// from -1 to kIntMax the distance is already 2³¹.
INSTANTIATE_TEST_SUITE_P(Regions, SsimRegionGate,
                         testing::Values(GateCase{"ZeroWidth", {0, 0, 0, 0, 100}, false},
                                         GateCase{"ZeroHeightOutside", {2, 5, 9, 40, 9}, false},
                                         GateCase{"InsideTenWide", {1, 10, 0, 20, 40}, false},
                                         GateCase{"InsideElevenWide", {1, 10, 0, 21, 40}, true},
                                         GateCase{"InsideElevenWideUnordered", {1, 21, 40, 10, 0}, true},
                                         GateCase{"OutsideNarrow", {2, 10, 0, 15, 40}, true},
                                         // Inside rectangles count only their part on the picture.
                                         GateCase{"InsideAcrossTheWholeIntRange", {1, -1, -1, kIntMax, kIntMax}, true},
                                         GateCase{"InsideFromIntMin", {1, kIntMin, kIntMin, 64, 48}, true},
                                         GateCase{"InsideWhollyLeftOfThePicture", {1, kIntMin, 0, -20, 48}, false},
                                         GateCase{"InsideTenWideOnThePicture", {1, 54, 0, 1000, 48}, false},
                                         GateCase{"OutsideAtTheIntEnds", {2, kIntMin, kIntMin, kIntMax, kIntMax}, true}),
                         [](const auto& info) { return info.param.name; });

TEST(SsimMetric, AveragesAreTheMeanOfTheValuesSinceTheReset) {
  const PicturePair p1 = MakePair(Pattern::kRandom, PlaneLayout::kYv12, 64, 48, 1);
  const PicturePair p2 = MakePair(Pattern::kBrightness, PlaneLayout::kYv12, 64, 48, 2);
  MetricHost host("ssim");
  const Values first = host.Compute({0, 0, 0, 64, 48}, p1.a.bytes.data(), p1.b.bytes.data(), p1.a.layout);
  EXPECT_EQ(first.avg[0], first.cur[0]);
  const Values second = host.Compute({0, 0, 0, 64, 48}, p2.a.bytes.data(), p2.b.bytes.data(), p2.a.layout);
  EXPECT_FLOAT_EQ(second.avg[0], (first.cur[0] + second.cur[0]) / 2);
  host.Reset();
  // Reset makes the averages equal the last pair's values, here read from the first chroma plane.
  EXPECT_EQ(host.Read().avg[1], second.cur[1]);
}

// 4:2:2 chroma planes are as high as the luma plane; their windows take
// their weight from the luma map without reading past it.
TEST(SsimMetric, FourTwoTwoIsMeasuredWithinTheLumaMap) {
  const PicturePair pair = MakePair(Pattern::kBrightness, PlaneLayout::kYv16Alt, 64, 48, 2);
  MetricHost host("ssim");
  // A picture against itself gives 1 wherever the windows weigh anything, so wrong weights would
  // not show here; the next pair has real differences.
  Values v = host.Compute({0, 0, 0, 64, 48}, pair.a.bytes.data(), pair.a.bytes.data(), pair.a.layout);
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(v.cur[k], 1.0f);
  v = host.Compute({0, 0, 0, 64, 48}, pair.a.bytes.data(), pair.b.bytes.data(), pair.a.layout);
  // The reference covers 4:2:0 only, so these results are checked for a plausible range rather
  // than exact values.
  for (int k = 0; k < 3; ++k) {
    EXPECT_GT(v.cur[k], 0.0f);
    EXPECT_LE(v.cur[k], 1.0f);
  }
}

TEST(SsimMetric, PlanesSmallerThanAWindowGiveOne) {
  // The luma plane allows 14 - 8 + 1 = 7 window origins each way. Chroma is 14 / 2 = 7 pixels
  // wide, one short of a window.
  const PicturePair pair = MakePair(Pattern::kRandom, PlaneLayout::kYv12, 14, 14, 2);
  MetricHost host("ssim");
  const Values v = host.Compute({0, 0, 0, 14, 14}, pair.a.bytes.data(), pair.b.bytes.data(), pair.a.layout);
  EXPECT_NE(v.cur[0], 1.0f) << "7×7 luma windows exist";
  EXPECT_EQ(v.cur[1], 1.0f) << "7×7 chroma planes hold no window";
  EXPECT_EQ(v.cur[2], 1.0f);
}

}  // namespace
}  // namespace metric_test
