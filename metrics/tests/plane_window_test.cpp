/*
 * Checks the geometry that plane sums rest on, from frame layout to the pixels visited. A layout
 * is set from format and size, a region is cut to a window of one plane of that layout, and the
 * window is then counted and walked row by row. Regions are given in luma pixels, so chroma
 * windows depend on the layout's divisors.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "metrics/common/plane_sums.h"
#include "metrics/common/diff_kernels.h"

namespace {

// The first chroma plane starts after 352 * 288 = 101376 luma bytes. The second offset counts from
// there and equals one chroma plane, 176 * 144 = 25344.
TEST(PlaneLayoutSet, FourTwoZeroCifHasQuarterChromaPlanes) {
  PlaneLayout l;
  ASSERT_TRUE(l.Set(PlaneLayout::kYv12, 352, 288));
  EXPECT_EQ(l.lumaHeight, 288);
  EXPECT_EQ(l.lumaWidth, 352);
  EXPECT_EQ(l.chromaHeight, 144);
  EXPECT_EQ(l.chromaWidth, 176);
  EXPECT_EQ(l.chromaOffset, 101376);
  EXPECT_EQ(l.chromaOffset2, 25344);
  EXPECT_EQ(l.vertDivisor, 2);
  EXPECT_EQ(l.horzDivisor, 2);
}

// Only the width is halved here, so the vertical divisor is 1 and one chroma plane takes 176 * 288
// = 50688 bytes.
TEST(PlaneLayoutSet, FourTwoTwoHasFullHeightChromaPlanes) {
  PlaneLayout l;
  ASSERT_TRUE(l.Set(PlaneLayout::kYv16Alt, 352, 288));
  EXPECT_EQ(l.chromaHeight, 288);
  EXPECT_EQ(l.chromaWidth, 176);
  EXPECT_EQ(l.chromaOffset, 101376);
  EXPECT_EQ(l.chromaOffset2, 50688);
  EXPECT_EQ(l.vertDivisor, 1);
}

struct LayoutSizeCase {
  const char* name;
  int format, width, height;
  bool accepted;
};
// gtest finds this by argument-dependent lookup and prints the case's name in failures instead of
// its raw bytes.
void PrintTo(const LayoutSizeCase& c, std::ostream* os) { *os << c.name; }

class PlaneLayoutSizes : public testing::TestWithParam<LayoutSizeCase> {};

// A format it does not know, a negative size, or one whose frame would not
// fit the 32-bit offsets is refused and leaves every field as it was; the
// largest sizes that fit get exact offsets.
TEST_P(PlaneLayoutSizes, RefusesWhatTheOffsetsCannotHold) {
  const LayoutSizeCase& c = GetParam();
  // Distinct non-zero values make any field written before a refusal show up.
  PlaneLayout l{1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(l.Set(c.format, c.width, c.height), c.accepted);
  if (!c.accepted) {
    EXPECT_EQ(l.lumaHeight, 1);
    EXPECT_EQ(l.lumaWidth, 2);
    EXPECT_EQ(l.chromaOffset, 3);
    EXPECT_EQ(l.chromaOffset2, 6);
    EXPECT_EQ(l.horzDivisor, 8);
    return;
  }
  // Widened before multiplying, so the expected value itself cannot overflow.
  const int64_t luma = int64_t{c.width} * c.height;
  const bool is420 = c.format == PlaneLayout::kYv12 || c.format == PlaneLayout::kIyuv;
  EXPECT_EQ(l.chromaOffset, luma);
  // The quotient is taken from the whole luma product, not from each side: for 37837 squared,
  // 1431638569 / 4 gives 357909642.
  EXPECT_EQ(l.chromaOffset2, is420 ? luma / 4 : luma / 2);
  EXPECT_GT(l.chromaOffset2, 0);
  // The end of the last plane is the real limit, since luma alone can fit while the full frame
  // does not.
  EXPECT_LE(l.SecondChromaOffset() + int64_t{l.chromaWidth} * l.chromaHeight, int64_t{INT32_MAX});
}

// The limits are tight. For 4:2:0 a frame is 1.5 times luma: 37838 squared gives 2147571366, above
// 2147483647, while 37837 squared gives about 2147457853. For 4:2:2 it is twice luma: 32768 by
// 32768 gives 2147483648, one too many. 100000 squared would wrap in 32 bits to the positive
// 1410065408, so a sign check would not catch it.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PlaneLayoutSizes,
    testing::Values(LayoutSizeCase{"UnknownFormatZero", 0, 352, 288, false},
                    LayoutSizeCase{"UnknownFormatFive", 5, 352, 288, false},
                    LayoutSizeCase{"UnknownFormatNegative", -1, 352, 288, false},
                    LayoutSizeCase{"NegativeWidth", PlaneLayout::kYv12, -352, 288, false},
                    LayoutSizeCase{"NegativeHeight", PlaneLayout::kYv16, 352, -288, false},
                    LayoutSizeCase{"LumaPlaneBeyondInt", PlaneLayout::kYv12, 46341, 46341, false},
                    LayoutSizeCase{"ProductWrapsToPositive", PlaneLayout::kIyuv, 100000, 100000, false},
                    LayoutSizeCase{"FourTwoZeroFrameEndBeyondInt", PlaneLayout::kYv12, 37838, 37838, false},
                    LayoutSizeCase{"LargestFourTwoZeroSquare", PlaneLayout::kYv12, 37837, 37837, true},
                    LayoutSizeCase{"FourTwoTwoFrameEndBeyondInt", PlaneLayout::kYv16Alt, 32768, 32768, false},
                    LayoutSizeCase{"LargeFourTwoTwoThatFits", PlaneLayout::kYv16Alt, 32768, 32766, true}),
    [](const auto& info) { return std::string(info.param.name); });

// In expected, the stride is left at 0 because the test derives it from isLuma.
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
  ASSERT_TRUE(l.Set(c.format, 352, 288));
  const PlaneWindow w = SetupPlaneWindow(c.region, l, c.isLuma);
  const PlaneWindow& e = c.expected;
  EXPECT_EQ(w.x0, e.x0);
  EXPECT_EQ(w.y0, e.y0);
  EXPECT_EQ(w.width, e.width);
  EXPECT_EQ(w.height, e.height);
  EXPECT_EQ(w.exclude, e.exclude);
  // The excluded rectangle is compared only when the window has one; the other rows leave it
  // unspecified.
  if (e.exclude) {
    EXPECT_EQ(w.ex1, e.ex1);
    EXPECT_EQ(w.ex2, e.ex2);
    EXPECT_EQ(w.ey1, e.ey1);
    EXPECT_EQ(w.ey2, e.ey2);
  }
  // The stride is the full plane width however narrow the window is.
  EXPECT_EQ(w.stride, c.isLuma ? 352 : 176);
}

// Corners are sorted, clamped and scaled. Luma 100,50 to 20,10 becomes origin 20,10 and size 80 by
// 40; 4:2:0 chroma halves all four numbers, 4:2:2 only the horizontal ones. Corner 300,200 with a
// far corner outside the picture starts chroma at 150,100 and leaves 176 - 150 = 26 by 144 - 100 =
// 44. Mode 2 keeps the whole plane as window and stores the rectangle as ex1, ex2, ey1, ey2.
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

// The expected count is 25344 - 800 = 24544. Walking the spans must reach the same total, or a
// mean would divide by the wrong number of pixels.
TEST(PlaneWalk, OutsideModeCountsThePlaneLessTheHalvedRectangle) {
  PlaneLayout l;
  ASSERT_TRUE(l.Set(PlaneLayout::kYv12, 352, 288));
  const PlaneWindow w = SetupPlaneWindow({2, 100, 50, 20, 10}, l, false);
  EXPECT_EQ(PixelCount(w), 176 * 144 - 40 * 20);
  int64_t walked = 0;
  ForEachSpan(w, [&](int32_t, int32_t from, int32_t to) { walked += to - from; });
  EXPECT_EQ(walked, PixelCount(w));
}

// The rectangle covers x 0 to 40 and y 4 to 8, with the far edges exclusive, so nothing remains to
// its left.
TEST(PlaneWalk, OutsideRectangleAtTheEdgesLeavesOnlyOneSideOfEachRow) {
  PlaneLayout l;
  ASSERT_TRUE(l.Set(PlaneLayout::kYv12, 64, 16));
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
  // One span for each of the 16 rows: an empty left span would raise the count, and a walk that
  // visits nothing would otherwise pass the loop above.
  EXPECT_EQ(spans.size(), 16u);
}

}  // namespace
