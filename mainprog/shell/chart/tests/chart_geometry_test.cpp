#include "mainprog/shell/chart/chart_geometry.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(ChartGeometry, PagesHoldFortyToSixHundredFortyPictures) {
  const int pages[] = {40, 80, 160, 320, 640};
  for (int zoom = 0; zoom < chart::kZoomLevels; ++zoom) {
    EXPECT_EQ(chart::PageFrames(zoom), pages[zoom]) << zoom;
    EXPECT_EQ(chart::BarWidth(zoom) * chart::PageFrames(zoom), chart::kWidth);
  }
}

TEST(ChartGeometry, OutlineBorrowsAcrossChannels) {
  EXPECT_EQ(chart::OutlineColour(0xFF3200), 0xBF6580u);
  EXPECT_EQ(chart::OutlineColour(0x000000), 0x000000u);
  EXPECT_EQ(chart::OutlineColour(0x0000FF), 0x0000C0u);
}

struct HeightCase {
  int64_t value;
  uint32_t maximum;
  int height;
};

TEST(ChartGeometry, BarHeightIsScaledAndClamped) {
  const HeightCase cases[] = {
      {1000, 1000, 120},       // the maximum fills the chart
      {2000, 1000, 120},       // twice the maximum too
      {500, 1000, 60},         //
      {1, 121, 0},             // rounded down
      {12727, 25000, 61},      // ⌊12727 × 120 / 25000⌋ = 61.08…
      {0, 1000, 0},            //
      {-50, 1000, 0},          // a negative size draws nothing
      {INT32_MAX, 1, 120},     // no overflow
      {1000, 0, 0},            // a maximum of 0 draws nothing
      {0, 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(chart::BarHeight(c.value, c.maximum), c.height) << c.value << "/" << c.maximum;
}

TEST(ChartGeometry, StackedPartsStopAtTheTop) {
  // Bits are turned into bytes before scaling.
  auto p = chart::StackedParts(8 * 100, 8 * 200, 8 * 300, 1200, true);
  EXPECT_EQ(p.coefficient, 10);
  EXPECT_EQ(p.motionVectors, 20);
  EXPECT_EQ(p.intraPrediction, 30);
  // A full coefficient part leaves no room for the others.
  p = chart::StackedParts(8 * 5000, 8 * 200, 8 * 300, 1200, true);
  EXPECT_EQ(p.coefficient, 120);
  EXPECT_EQ(p.motionVectors, 0);
  EXPECT_EQ(p.intraPrediction, 0);
  // Coefficients and vectors filling it leave none for intra prediction.
  p = chart::StackedParts(8 * 600, 8 * 600, 8 * 300, 1200, true);
  EXPECT_EQ(p.coefficient + p.motionVectors, 120);
  EXPECT_EQ(p.intraPrediction, 0);
  // The intra-prediction part is measured only when it is shown.
  p = chart::StackedParts(8 * 100, 8 * 200, 8 * 300, 1200, false);
  EXPECT_EQ(p.intraPrediction, 0);
}

TEST(ChartGeometry, ZeroMaximumGivesEmptyPartsAndBottomLines) {
  const auto p = chart::StackedParts(8000, 8000, 8000, 0, true);
  EXPECT_EQ(p.coefficient, 0);
  EXPECT_EQ(p.motionVectors, 0);
  EXPECT_EQ(p.intraPrediction, 0);
  EXPECT_EQ(chart::LineY(5000, 0), chart::kHeight);
  EXPECT_EQ(chart::LineY(0, 0), chart::kHeight);
}

TEST(ChartGeometry, LineYScalesToTheLargestPicture) {
  EXPECT_EQ(chart::LineY(1000, 1000), 0);
  EXPECT_EQ(chart::LineY(500, 1000), 60);
  EXPECT_EQ(chart::LineY(0, 1000), 120);
  EXPECT_EQ(chart::LineY(2000, 1000), -120);  // above the picture, clipped when drawn
  EXPECT_EQ(chart::LineY(-1, 1000), 121);     // rounded down, below the picture
  EXPECT_LT(chart::LineY(INT32_MAX, 1), -1000);
}

}  // namespace
