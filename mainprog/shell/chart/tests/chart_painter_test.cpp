/*
 * Paints charts into images and compares single pixels and column heights with values worked out
 * by hand. A test fills a fake stream and the settings, lets ChartPainter paint from a first
 * picture at a zoom level, and reads the 640 by 120 image back. Sizes are scaled so that the
 * stream's maximum reaches the full 120 pixels, and row 0 is the top. Because the cursor is drawn
 * over the whole height, a test has to keep the current picture away from the columns it measures.
 */
#include "mainprog/shell/chart/chart_painter.h"

#include <gtest/gtest.h>

#include <climits>

#include "mainprog/shell/chart/tests/chart_pixels.h"
#include "mainprog/shell/chart/tests/fake_chart_source.h"

namespace {

constexpr COLORREF kBackground = 0x102030;
constexpr COLORREF kI = 0xFF3200, kP = 0x00C000, kB = 0x0000F0;
// ChartSettings does not store kIntra, so it has to equal the colour the program itself uses for
// intra prediction.
constexpr COLORREF kCoefficient = 0x808000, kMotion = 0x800080, kIntra = 0x00006F;

// The colours all differ, so one pixel tells which element was drawn there.
AppSettings ChartSettings() {
  AppSettings s;
  ChartBarColors& c = s.m_chartBarColors;
  c.m_clrBkGround = kBackground;
  c.m_clrIFrame = kI;
  c.m_clrPFrame = kP;
  c.m_clrBFrame = kB;
  c.m_clrTCoeffSize = kCoefficient;
  c.m_clrMVSize = kMotion;
  c.m_clrBRAvg = 0x00FFFF;
  c.m_clrBRCur = 0xFFFF00;
  c.m_clrBRMom = 0xFF00FF;
  s.m_bDisplayChBarDelimiter = 1;
  return s;
}

// Half-height bars of types I, P, B, …; the cursor far away.
FakeChartSource HalfBars(int32_t count = 1000) {
  FakeChartSource s = FakeChartSource::OfSize(count, 500, 1000);
  // A chart from picture 0 shows at most 640 pictures, so number 999 stays out of view. With a
  // count of 10 the cursor is in view, on picture 9.
  s.current = count - 1;
  return s;
}

TEST(ChartPainter, WithoutAStreamTheChartIsGrey) {
  FakeChartSource source = HalfBars();
  source.open = false;
  const AppSettings settings = ChartSettings();
  const QImage image = ChartPainter(source, settings).Paint(0, 0);
  EXPECT_EQ(image.size(), QSize(640, 120));
  EXPECT_EQ(PixelAt(image, 0, 0), 0x808080u);
  EXPECT_EQ(PixelAt(image, 639, 119), 0x808080u);
}

TEST(ChartPainter, BarsAreOutlinedUpToZoomTwo) {
  const FakeChartSource source = HalfBars();
  const AppSettings settings = ChartSettings();
  for (int zoom = 0; zoom <= 2; ++zoom) {
    const QImage image = ChartPainter(source, settings).Paint(0, zoom);
    const int w = chart::BarWidth(zoom);
    // 500 of 1000 bytes is 60 of 120 pixels, so the bar covers rows 60 to 119 and row 100 lies
    // between its top and bottom edges.
    EXPECT_EQ(DrawnHeight(image, 0, kBackground), 60) << zoom;
    EXPECT_EQ(PixelAt(image, 0, 100), chart::OutlineColour(kI)) << zoom;      // left edge
    EXPECT_EQ(PixelAt(image, w - 1, 100), chart::OutlineColour(kI)) << zoom;  // right edge
    EXPECT_EQ(PixelAt(image, 1, 60), chart::OutlineColour(kI)) << zoom;       // top edge
    EXPECT_EQ(PixelAt(image, 1, 119), chart::OutlineColour(kI)) << zoom;      // bottom edge
    EXPECT_EQ(PixelAt(image, 1, 100), kI) << zoom;                            // inside
    EXPECT_EQ(PixelAt(image, w + 1, 100), kP) << zoom;
    EXPECT_EQ(PixelAt(image, 2 * w + 1, 100), kB) << zoom;
  }
}

TEST(ChartPainter, APictureOfUnknownTypeHasItsOwnColour) {
  FakeChartSource source = HalfBars();
  source.frames[1].type = kFrameUnknown;
  const AppSettings settings = ChartSettings();
  // At zoom 4 a picture is one pixel wide and has no outline, so column 1 is the whole of picture
  // 1.
  const QImage image = ChartPainter(source, settings).Paint(0, 4);
  EXPECT_EQ(PixelAt(image, 0, 100), kI);
  EXPECT_EQ(PixelAt(image, 1, 100), kUnknownTypeColour);
  EXPECT_EQ(PixelAt(image, 2, 100), kB);
}

TEST(ChartPainter, ZoomThreeDrawsOnlyTheLeftEdge) {
  const FakeChartSource source = HalfBars();
  const AppSettings settings = ChartSettings();
  // A bar is two pixels wide here: the left one takes the outline and the right one is left for
  // the type's colour.
  const QImage image = ChartPainter(source, settings).Paint(0, 3);
  EXPECT_EQ(PixelAt(image, 0, 100), chart::OutlineColour(kI));
  EXPECT_EQ(PixelAt(image, 1, 100), kI);
  EXPECT_EQ(PixelAt(image, 1, 60), kI);  // no top edge
  EXPECT_EQ(PixelAt(image, 2, 100), chart::OutlineColour(kP));
}

TEST(ChartPainter, ZoomFourAndNoDelimitersFillPlainBars) {
  const FakeChartSource source = HalfBars();
  AppSettings settings = ChartSettings();
  settings.m_bCBTCoeffVisible = 1;  // parts are not drawn at zoom 4
  FakeChartSource withParts = source;
  // 500 bytes of coefficients are as much as the whole picture, so if parts were drawn at this
  // zoom they would hide the type's colour at row 100.
  for (auto& f : withParts.frames) f.stats.coefficientBits = 8 * 500;
  QImage image = ChartPainter(withParts, settings).Paint(0, 4);
  EXPECT_EQ(PixelAt(image, 0, 100), kI);
  EXPECT_EQ(PixelAt(image, 1, 100), kP);
  EXPECT_EQ(PixelAt(image, 2, 100), kB);
  settings = ChartSettings();
  settings.m_bDisplayChBarDelimiter = 0;
  // Column 0 would be the left edge at both zooms, and row 60 the top edge at zoom 0; without
  // delimiters both show the fill.
  for (int zoom : {0, 3}) {
    image = ChartPainter(source, settings).Paint(0, zoom);
    EXPECT_EQ(PixelAt(image, 0, 100), kI) << zoom;
    EXPECT_EQ(PixelAt(image, 0, 60), kI) << zoom;
  }
}

TEST(ChartPainter, ABarTwiceTheMaximumFillsTheHeight) {
  // 2000 * 120 / 1000 would be 240 pixels, which is limited to 120. The three bars end at x 47, so
  // column 100 is background.
  FakeChartSource source = FakeChartSource::OfSize(3, 2000, 1000);
  source.current = 2;
  const AppSettings settings = ChartSettings();
  const QImage image = ChartPainter(source, settings).Paint(0, 0);
  EXPECT_EQ(DrawnHeight(image, 1, kBackground), 120);
  EXPECT_EQ(DrawnHeight(image, 100, kBackground), 0);  // no picture there
}

TEST(ChartPainter, HiddenPartsKeepTheirPlaceInTheStack) {
  // 1200 bytes fill the chart: 10 pixels of coefficients, then 20 of
  // vectors, then 30 of intra prediction.
  FakeChartSource source = FakeChartSource::OfSize(3, 1200, 1200);
  source.current = 2;
  // The parts are counted in bits and the sizes in bytes, hence the factor 8. At 10 bytes a pixel
  // the coefficients take rows 110 to 119, the vectors 90 to 109 and intra prediction 60 to 89;
  // the bar's own colour is left above them.
  for (auto& f : source.frames) {
    f.stats.coefficientBits = 8 * 100;
    f.stats.mvBits = 8 * 200;
    f.stats.intraPredBits = 8 * 300;
  }
  AppSettings settings = ChartSettings();
  settings.m_bCBTCoeffVisible = 0;
  settings.m_bCBMVVisible = 1;
  settings.m_bCBIPredVisible = 1;
  const QImage image = ChartPainter(source, settings).Paint(0, 0);
  const int x = 8;  // inside the inset of 2
  EXPECT_EQ(PixelAt(image, x, 115), kI);            // coefficients hidden: the bar shows
  EXPECT_EQ(PixelAt(image, x, 109), kMotion);       // vectors above the hidden 10
  EXPECT_EQ(PixelAt(image, x, 91), kMotion);
  EXPECT_EQ(PixelAt(image, x, 89), kIntra);         // intra prediction above them
  EXPECT_EQ(PixelAt(image, x, 60), kIntra);
  EXPECT_EQ(PixelAt(image, x, 59), kI);
  EXPECT_EQ(PixelAt(image, 1, 109), kI);            // the inset keeps the bar's edge
  settings.m_bCBTCoeffVisible = 1;
  const QImage all = ChartPainter(source, settings).Paint(0, 2);
  EXPECT_EQ(PixelAt(all, 1, 115), kCoefficient);    // inset 1 at zoom 2
  EXPECT_EQ(PixelAt(all, 0, 115), chart::OutlineColour(kI));
}

TEST(ChartPainter, CursorMarksTheCurrentPicture) {
  FakeChartSource source = HalfBars();
  source.current = 3;
  const AppSettings settings = ChartSettings();
  QImage image = ChartPainter(source, settings).Paint(0, 0);
  EXPECT_EQ(PixelAt(image, 3 * 16 + 8, 0), 0u);
  EXPECT_EQ(PixelAt(image, 3 * 16 + 8, 119), 0u);
  image = ChartPainter(source, settings).Paint(4, 0);  // scrolled past it
  // The bars reach up only to row 60, so a black pixel in row 0 could come only from the cursor.
  for (int x = 0; x < 640; ++x) ASSERT_NE(PixelAt(image, x, 0), 0u) << x;
}

TEST(ChartPainter, BitrateLinesAreDrawnAverageCurrentInstant) {
  FakeChartSource source = HalfBars(100);
  // The lines are scaled by the largest picture, not by the chart maximum: 250 of 1000 is 30
  // pixels up, row 90, and 500 is row 60.
  source.largest = 1000;
  source.average = 250;  // y 90
  for (auto& f : source.frames) {
    f.runningAverage = 500;  // y 60
    f.windowAverage = 500;   // the same: drawn last, on top
  }
  AppSettings settings = ChartSettings();
  settings.m_bBRLinesAvgVisible = settings.m_bBRLinesCurVisible = settings.m_bBRLinesMomVisible = 1;
  const QImage image = ChartPainter(source, settings).Paint(0, 0);
  // A two-pixel pen: the average line covers row 90 and one neighbour.
  EXPECT_TRUE(PixelAt(image, 300, 89) == 0x00FFFFu || PixelAt(image, 300, 91) == 0x00FFFFu);
  EXPECT_EQ(PixelAt(image, 300, 90), 0x00FFFFu);
  EXPECT_EQ(PixelAt(image, 300, 60), 0xFF00FFu);
  // With the window average hidden, the running average at the same height comes into sight.
  settings.m_bBRLinesMomVisible = 0;
  EXPECT_EQ(PixelAt(ChartPainter(source, settings).Paint(0, 0), 300, 60), 0xFFFF00u);
}

// A maximum of 0 must neither be divided by nor make any bar, part or line rise. The current
// picture, 49, is beyond the 40 shown, so no cursor disturbs the comparison, and the bottom row is
// left out of it.
TEST(ChartPainter, ZeroMaximumAndLargestDrawNothingAboveTheBottom) {
  FakeChartSource source = FakeChartSource::OfSize(50, 5000, 0);
  source.current = 49;
  for (auto& f : source.frames) {
    f.stats.coefficientBits = f.stats.mvBits = f.stats.intraPredBits = 80000;
    f.runningAverage = f.windowAverage = 4000;
  }
  source.average = 4000;
  AppSettings settings = ChartSettings();
  settings.m_bCBTCoeffVisible = settings.m_bCBMVVisible = settings.m_bCBIPredVisible = 1;
  settings.m_bBRLinesAvgVisible = settings.m_bBRLinesCurVisible = settings.m_bBRLinesMomVisible = 1;
  const QImage image = ChartPainter(source, settings).Paint(0, 0);
  for (int x = 0; x < 640; ++x)
    for (int y = 0; y < 119; ++y) ASSERT_EQ(PixelAt(image, x, y), kBackground) << x << "," << y;
}

TEST(ChartPainter, FirstPicturesFarOutsideTheListDrawNoBars) {
  FakeChartSource source = HalfBars(100);
  AppSettings settings = ChartSettings();
  // The line takes a value from each picture, so it too must stay away where the list has none;
  // DrawnHeight would count it.
  settings.m_bBRLinesCurVisible = 1;
  // The list ends at 99, so 100 is the nearest first picture that leaves the chart empty.
  for (int32_t first : {INT32_MAX, INT32_MIN, 100}) {
    source.current = first == INT32_MIN ? INT32_MIN : 99;
    const QImage image = ChartPainter(source, settings).Paint(first, 0);
    for (int x = 0; x < 640; x += 7) ASSERT_EQ(DrawnHeight(image, x, kBackground), 0) << first << " " << x;
  }
}

TEST(ChartPainter, ANegativeFirstLeavesTheLeftColumnsEmpty) {
  FakeChartSource source = HalfBars(10);
  const AppSettings settings = ChartSettings();
  // Column c shows picture c - 30: column 29 is empty, column 30 holds picture 0 and column 39
  // picture 9, the last one.
  const QImage image = ChartPainter(source, settings).Paint(-30, 0);
  EXPECT_EQ(DrawnHeight(image, 16 * 29 + 1, kBackground), 0);
  EXPECT_EQ(PixelAt(image, 16 * 30 + 1, 100), kI);
  EXPECT_EQ(DrawnHeight(image, 16 * 39 + 1, kBackground), 60);
  EXPECT_EQ(PixelAt(image, 16 * 39 + 8, 0), 0u);  // the cursor on picture 9
}

}  // namespace
