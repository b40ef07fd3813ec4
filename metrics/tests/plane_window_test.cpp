#include <gtest/gtest.h>

#include "metrics/common/plane_sums.h"
#include "metrics/common/diff_kernels.h"

namespace {

TEST(PlaneLayoutSet, FourTwoZeroCifHasQuarterChromaPlanes) {
  PlaneLayout l;
  l.Set(PlaneLayout::kYv12, 352, 288);
  EXPECT_EQ(l.lumaHeight, 288);
  EXPECT_EQ(l.lumaWidth, 352);
  EXPECT_EQ(l.chromaHeight, 144);
  EXPECT_EQ(l.chromaWidth, 176);
  EXPECT_EQ(l.chromaOffset, 101376);
  EXPECT_EQ(l.chromaOffset2, 25344);
  EXPECT_EQ(l.vertDivisor, 2);
  EXPECT_EQ(l.horzDivisor, 2);
}

TEST(PlaneLayoutSet, FourTwoTwoHasFullHeightChromaPlanes) {
  PlaneLayout l;
  l.Set(PlaneLayout::kYv16Alt, 352, 288);
  EXPECT_EQ(l.chromaHeight, 288);
  EXPECT_EQ(l.chromaWidth, 176);
  EXPECT_EQ(l.chromaOffset, 101376);
  EXPECT_EQ(l.chromaOffset2, 50688);
  EXPECT_EQ(l.vertDivisor, 1);
}

TEST(PlaneLayoutSet, UnknownFormatLeavesEveryField) {
  PlaneLayout l{1, 2, 3, 4, 5, 6, 7, 8};
  for (int format : {0, 5, -1}) {
    l.Set(format, 352, 288);
    EXPECT_EQ(l.lumaHeight, 1);
    EXPECT_EQ(l.chromaOffset2, 6);
    EXPECT_EQ(l.horzDivisor, 8);
  }
}

struct WindowCase {
  const char* name;
  MetricRegion region;
  int format;
  bool isLuma;
  PlaneWindow expected;
};

class SetupPlaneWindowTable : public testing::TestWithParam<WindowCase> {};

TEST_P(SetupPlaneWindowTable, SelectsTheExpectedWindow) {
  const WindowCase& c = GetParam();
  PlaneLayout l;
  l.Set(c.format, 352, 288);
  const PlaneWindow w = SetupPlaneWindow(c.region, l, c.isLuma);
  const PlaneWindow& e = c.expected;
  EXPECT_EQ(w.x0, e.x0);
  EXPECT_EQ(w.y0, e.y0);
  EXPECT_EQ(w.width, e.width);
  EXPECT_EQ(w.height, e.height);
  EXPECT_EQ(w.exclude, e.exclude);
  if (e.exclude) {
    EXPECT_EQ(w.ex1, e.ex1);
    EXPECT_EQ(w.ex2, e.ex2);
    EXPECT_EQ(w.ey1, e.ey1);
    EXPECT_EQ(w.ey2, e.ey2);
  }
  EXPECT_EQ(w.stride, c.isLuma ? 352 : 176);
}

INSTANTIATE_TEST_SUITE_P(
    Regions, SetupPlaneWindowTable,
    testing::Values(
        WindowCase{"WholeLuma", {0, 0, 0, 352, 288}, 2, true, {0, 0, 352, 288}},
        WindowCase{"WholeChroma422", {0, 0, 0, 352, 288}, 4, false, {0, 0, 176, 288}},
        WindowCase{"InsideUnorderedLuma", {1, 100, 50, 20, 10}, 2, true, {20, 10, 80, 40}},
        WindowCase{"InsideUnorderedChroma420", {1, 100, 50, 20, 10}, 2, false, {10, 5, 40, 20}},
        WindowCase{"InsideUnorderedChroma422", {1, 100, 50, 20, 10}, 4, false, {10, 10, 40, 40}},
        WindowCase{"InsideCornersBeyondThePicture", {1, -40, -8, 400, 300}, 2, true, {0, 0, 352, 288}},
        WindowCase{"InsideCornersBeyondChroma", {1, 300, 200, 1000, 1000}, 2, false, {150, 100, 26, 44}},
        WindowCase{"InsideDegenerate", {1, 30, 30, 30, 90}, 2, true, {30, 30, 0, 60}},
        WindowCase{"OutsideChroma420", {2, 100, 50, 20, 10}, 2, false, {0, 0, 176, 144, 10, 50, 5, 25, 0, true}},
        WindowCase{"OutsideClamped", {2, -5, 280, 360, 200}, 2, true, {0, 0, 352, 288, 0, 352, 200, 280, 0, true}},
        WindowCase{"UnknownModeSelectsNothing", {3, 0, 0, 352, 288}, 2, true, {0, 0, 0, 0}}),
    [](const auto& info) { return info.param.name; });

TEST(PlaneWalk, OutsideModeCountsThePlaneLessTheHalvedRectangle) {
  PlaneLayout l;
  l.Set(PlaneLayout::kYv12, 352, 288);
  const PlaneWindow w = SetupPlaneWindow({2, 100, 50, 20, 10}, l, false);
  EXPECT_EQ(PixelCount(w), 176 * 144 - 40 * 20);
  int64_t walked = 0;
  ForEachSpan(w, [&](int32_t, int32_t from, int32_t to) { walked += to - from; });
  EXPECT_EQ(walked, PixelCount(w));
}

TEST(PlaneWalk, OutsideRectangleAtTheEdgesLeavesOnlyOneSideOfEachRow) {
  PlaneLayout l;
  l.Set(PlaneLayout::kYv12, 64, 16);
  const PlaneWindow w = SetupPlaneWindow({2, 0, 4, 40, 8}, l, true);
  std::vector<std::tuple<int, int, int>> spans;
  ForEachSpan(w, [&](int32_t y, int32_t from, int32_t to) { spans.emplace_back(y, from, to); });
  for (const auto& [y, from, to] : spans) {
    if (y >= 4 && y < 8) {
      EXPECT_EQ(from, 40);
    } else {
      EXPECT_EQ(from, 0);
    }
    EXPECT_EQ(to, 64);
  }
  EXPECT_EQ(spans.size(), 16u);
}

}  // namespace
