// The Times Dynamics plot's arithmetic and picture: the window of points
// through scrolls and zooms, the vertical scale, where points are drawn and
// picked, and pictures of the small and narrow cases that must draw without
// dividing by zero.

#include "analyser/shell/times_window.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "analyser/shell/times_plot.h"

namespace {

using namespace times_plot;

// Even points get -step and odd ones +step: a count of 4 gives -3600, 3600, -3600, 3600. A step of
// 0 makes a flat curve.
CTimeSeries Series(int64_t count, int64_t step = 3600) {
  CTimeSeries s;
  for (int64_t i = 0; i < count; ++i) s.Append(i * 3, (i % 2 ? step : -step), 0);
  return s;
}

// The page is the window's share of all points in per mille, cut to an integer: 151 of 5000 give
// 30. The second fit starts from the window the first one left.
TEST(PointWindow, AfterCollectingTheWindowKeepsItsWidthAndEndsAtTheLastPoint) {
  PointWindow w;  // 0 to 150 as the dialog starts
  FitAfterCollect(w, 5000);
  EXPECT_EQ(w.first, 0);
  EXPECT_EQ(w.last, 150);
  EXPECT_EQ(w.page, 151 * 1000 / 5000);
  EXPECT_EQ(w.position, 0);
  FitAfterCollect(w, 100);
  EXPECT_EQ(w.last, 99);
  EXPECT_EQ(w.first, 0);
  EXPECT_EQ(w.page, 1000) << "a page never exceeds the bar";
}

TEST(PointWindow, OnePointIsAWindowOfOnePoint) {
  PointWindow w;
  FitAfterCollect(w, 1);
  EXPECT_EQ(w.first, 0);
  EXPECT_EQ(w.last, 0);
  for (WindowScroll s : {WindowScroll::kLineRight, WindowScroll::kLineLeft, WindowScroll::kPageRight,
                         WindowScroll::kPageLeft, WindowScroll::kThumb}) {
    Scroll(w, 1, s, 700);
    EXPECT_EQ(w.first, 0);
    EXPECT_EQ(w.last, 0);
  }
  ZoomIn(w, 1);
  ZoomOut(w, 1);
  EXPECT_EQ(w.first, 0);
  EXPECT_EQ(w.last, 0);
  const PlotRect r{0, 0, 400, 300};
  // With one point last - first is 0, so the place cannot come from dividing by it: the point
  // stands at the left inner edge.
  EXPECT_EQ(PointX(r, w, 0), 40);
}

// One step of the bar is 10001 / 1000 points, so position 1 starts the window at 10. The end does
// not simply move along with it: 150 becomes 170, not 160.
TEST(PointWindow, LinesAndThumbMoveThroughThePositionInPerMille) {
  PointWindow w;
  FitAfterCollect(w, 10001);
  ASSERT_EQ(w.page, 15);
  Scroll(w, 10001, WindowScroll::kLineRight);
  EXPECT_EQ(w.position, 1);
  EXPECT_EQ(w.first, 10);
  EXPECT_EQ(w.last, 170);
  // 985 is 1000 less the page of 15, the furthest position. 985 * 10001 / 1000 gives 9850, and the
  // end is held at the last index.
  Scroll(w, 10001, WindowScroll::kThumb, 985);
  EXPECT_EQ(w.first, 9850);
  EXPECT_EQ(w.last, 10000);
  Scroll(w, 10001, WindowScroll::kLineRight);
  EXPECT_EQ(w.position, 985) << "the page ends at the bar's end";
  Scroll(w, 10001, WindowScroll::kThumb, 0);
  Scroll(w, 10001, WindowScroll::kLineLeft);
  EXPECT_EQ(w.position, 0);
  EXPECT_EQ(w.first, 0);
}

TEST(PointWindow, PagingRightAtTheEndKeepsTheWindowInsideThePoints) {
  PointWindow w;
  FitAfterCollect(w, 1000);
  Scroll(w, 1000, WindowScroll::kThumb, 1000);
  ASSERT_EQ(w.last, 999);
  const int64_t width = w.last - w.first;
  Scroll(w, 1000, WindowScroll::kPageRight);
  EXPECT_EQ(w.last, 999);
  EXPECT_EQ(w.last - w.first, width);
  EXPECT_LT(w.first, w.last);
}

// A page right moves by the 151 points shown, so 151 to 301 follows 0 to 150 without overlap. The
// page left from there is a step of 149, so the two do not cancel out.
TEST(PointWindow, PagingMovesByTheWindowsWidth) {
  PointWindow w;
  FitAfterCollect(w, 1000);  // 0 .. 150
  Scroll(w, 1000, WindowScroll::kPageRight);
  EXPECT_EQ(w.first, 151);
  EXPECT_EQ(w.last, 301);
  EXPECT_EQ(w.position, 151);
  Scroll(w, 1000, WindowScroll::kPageLeft);
  EXPECT_EQ(w.first, 2);
  EXPECT_EQ(w.last, 152);
  Scroll(w, 1000, WindowScroll::kPageLeft);
  EXPECT_EQ(w.first, 0) << "not before the first point";
}

// With 1000 points one per mille is one point, so a page of 75 has last - first at 74. Halving
// gives 151, 75, 37; the next, 18, is refused and nothing changes. Zooming out doubles: 74, 148,
// 296, 592, then 1000, where the remaining calls of the loop must change nothing.
TEST(PointWindow, ZoomingInHalvesThePageWhileMoreThanTwentyPointsRemain) {
  PointWindow w;
  FitAfterCollect(w, 1000);
  ASSERT_EQ(w.page, 151);
  ZoomIn(w, 1000);
  EXPECT_EQ(w.page, 75);
  EXPECT_EQ(w.last - w.first, 74);
  ZoomIn(w, 1000);
  EXPECT_EQ(w.page, 37);
  ZoomIn(w, 1000);
  EXPECT_EQ(w.page, 37) << "half of it would show 17 points";
  EXPECT_EQ(w.last - w.first, 36);
  ZoomOut(w, 1000);
  EXPECT_EQ(w.page, 74);
  for (int i = 0; i < 8; ++i) ZoomOut(w, 1000);
  EXPECT_EQ(w.page, 1000);
  EXPECT_EQ(w.first, 0);
  EXPECT_EQ(w.last, 999);
}

// Ticks are 90 to a millisecond. Positions 1 and 19 fit (20 - slider) * 45000; at 20 that would be
// 0, useless as a divisor, and 9000 stands there instead.
TEST(VerticalScale, TheSliderSetsWhatTheQuarterLinesStandFor) {
  EXPECT_EQ(ScaleTicks(19), 45000) << "500 ms at the start";
  EXPECT_EQ(ScaleTicks(20), 9000) << "100 ms at the end";
  EXPECT_EQ(ScaleTicks(1), 19 * 45000);
  EXPECT_EQ(ScaleTicks(0), ScaleTicks(1));
}

TEST(VerticalScale, TheBarCoversTheDeltasRangeAndMovesTheZeroLine) {
  CTimeSeries s = Series(10, 90000);  // -1 s .. +1 s
  VerticalScroll v = FitVertical(s, 45000);
  EXPECT_EQ(v.page, 500);
  EXPECT_EQ(v.position, 250);
  EXPECT_EQ(v.offset, 0);
  ScrollVertical(v, VerticalStep::kLineDown, 45000, 400);
  EXPECT_EQ(v.position, 251);
  // In integers from left to right: -45000 / 500 is -90, times 400 is -36000, over 45000 is 0. One
  // line moves the position but not yet the zero line. The thumb at 0 below gives 250 * 90 * 400 /
  // 45000, 200 pixels.
  EXPECT_EQ(v.offset, -1 * 45000 / 500 * 400 / 45000);
  ScrollVertical(v, VerticalStep::kThumb, 45000, 400, 0);
  EXPECT_EQ(v.offset, 250 * 45000 / 500 * 400 / 45000);
  EXPECT_EQ(FitVertical(Series(4, 0), 9000).page, 1000) << "a flat curve: no range, the whole bar";
}

// The rectangle is left, top, right, bottom. Points keep 40 pixels from either side, 50 to 470.
// Zero is at mid-height, 220, and one scale of delta is a quarter of the height, 100 pixels,
// upwards when positive. An offset of 15 moves the curve down, from 120 to 135.
TEST(PlotGeometry, PointsSpanTheInnerWidthAndDeltasTheQuarterLines) {
  const PlotRect r{10, 20, 510, 420};
  PointWindow w;
  w.first = 100;
  w.last = 200;
  EXPECT_EQ(PointX(r, w, 100), 50);
  EXPECT_EQ(PointX(r, w, 200), 470);
  EXPECT_EQ(PointX(r, w, 150), 260);
  EXPECT_EQ(DeltaY(r, 0, 45000, 0), 220);
  EXPECT_EQ(DeltaY(r, 0, 45000, 45000), 120);
  EXPECT_EQ(DeltaY(r, 0, 45000, -45000), 320);
  EXPECT_EQ(DeltaY(r, 15, 9000, 9000), 135);
  EXPECT_EQ(GridLineCount(r), 3);
  EXPECT_EQ(GridLineCount(PlotRect{0, 0, 219, 100}), 0) << "narrower than 220 pixels: no grid";
}

TEST(PlotGeometry, ThePickedPointIsTheNearerNeighbourOfTheMouse) {
  const PlotRect r{0, 0, 500, 400};
  const CTimeSeries s = Series(11);
  PointWindow w;
  w.first = 0;
  w.last = 10;  // points 42 pixels apart from x = 40
  EXPECT_EQ(CandidateAt(r, w, s, 40), 0);
  EXPECT_EQ(CandidateAt(r, w, s, 60), 0);
  EXPECT_EQ(CandidateAt(r, w, s, 61), 0) << "21 and 21 away: the first";
  EXPECT_EQ(CandidateAt(r, w, s, 62), 1);
  EXPECT_EQ(CandidateAt(r, w, s, 460), 10);
  EXPECT_EQ(CandidateAt(r, w, s, 39), std::nullopt) << "left of the first point";
  EXPECT_EQ(CandidateAt(r, w, s, 471), std::nullopt) << "in the right margin";
  EXPECT_TRUE(InPickArea(r, 40, 30));
  EXPECT_FALSE(InPickArea(r, 40, 29));
  EXPECT_FALSE(InPickArea(r, 461, 200));
}

TEST(PlotGeometry, TheCursorReadsTheDeltaOfItsHeight) {
  const PlotRect r{0, 0, 500, 400};
  EXPECT_EQ(ValueAtY(r, 0, 45000, 200), 0);
  EXPECT_EQ(ValueAtY(r, 0, 45000, 100), 45000);
  EXPECT_EQ(ValueAtY(r, 0, 45000, 99), 45451) << "above the quarter line one more";
  EXPECT_EQ(ValueAtY(r, 0, 45000, 300), -45000);
  // A quarter of 3 pixels is 0 in integers, so the ticks per pixel cannot be worked out by
  // dividing by it.
  EXPECT_EQ(ValueAtY(PlotRect{0, 0, 500, 3}, 0, 45000, 1), 0) << "no height, no value";
  EXPECT_EQ(CursorReadout(123456, 45000), "PacketNum: 123 456 Delta: 500 ms (45 000)");
}

// The picture's pixel at (x, y).
QColor Pixel(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

// The image is one pixel larger each way so that r.right and r.bottom lie inside it. The gray
// ground tells an unpainted pixel from a white one.
QImage Paint(const PlotRect& r, const TimesPlotState& state) {
  QImage image(r.right + 1, r.bottom + 1, QImage::Format_RGB32);
  image.fill(Qt::gray);
  QPainter p(&image);
  PaintTimesPlot(p, r, state);
  return image;
}

// The plot of points first to last of a series, the mouse at (x, y).
TimesPlotState StateOf(const CTimeSeries& s, int64_t first, int64_t last, int x, int y) {
  TimesPlotState state;
  // The state holds only a pointer, so the series must outlive it; a temporary must not be passed.
  state.series = &s;
  state.window.first = first;
  state.window.last = last;
  state.mouseX = x;
  state.mouseY = y;
  return state;
}

TEST(PlotPicture, ACurveOfManyPointsIsDrawnWithTheCrosshairAtThePickedPoint) {
  const CTimeSeries s = Series(11);
  TimesPlotState state = StateOf(s, 0, 10, 124, 150);
  const PlotRect r{0, 0, 500, 400};
  // The pick has to be in the state before Paint, which takes the crosshair from there. The mouse
  // is right on point 2: 40 + 2 * 42 is 124.
  state.picked = PickPoint(r, state);
  ASSERT_EQ(state.picked, 2);
  const QImage image = Paint(r, state);
  EXPECT_EQ(Pixel(image, 0, 0), QColor(Qt::black)) << "frame";
  EXPECT_EQ(Pixel(image, 250, 100), QColor(Qt::white));
  EXPECT_EQ(Pixel(image, 300, 200), QColor(200, 200, 200)) << "zero line";
  EXPECT_EQ(Pixel(image, 40, DeltaY(r, 0, 45000, -3600)), QColor(100, 100, 180)) << "curve at the first point";
  EXPECT_EQ(Pixel(image, 124, 350), QColor(130, 130, 130)) << "vertical line at the picked point";
  EXPECT_EQ(Pixel(image, 300, 150), QColor(130, 130, 130)) << "horizontal line at the mouse";
}

// The mouse is inside the pick area, at the first point's x, so the pick fails because of the
// number of points alone. A crosshair would cross at (40, 100), the pixel looked at.
TEST(PlotPicture, ThreePointsOrFewerDrawNoCurveAndPickNothing) {
  const CTimeSeries s = Series(3, 45000);
  const TimesPlotState state = StateOf(s, 0, 2, 40, 100);
  const PlotRect r{0, 0, 500, 400};
  EXPECT_EQ(PickPoint(r, state), std::nullopt);
  const QImage image = Paint(r, state);
  EXPECT_EQ(Pixel(image, 40, 100), QColor(Qt::white)) << "no curve, no crosshair";
  EXPECT_EQ(Pixel(image, 300, 200), QColor(200, 200, 200));
}

// These draw without dividing by zero (the sanitizer build checks).
TEST(PlotPicture, NarrowPlotsAndOnePointWindowsDraw) {
  const CTimeSeries s = Series(5);
  for (const PlotRect r : {PlotRect{0, 0, 219, 100}, PlotRect{0, 0, 10, 3}, PlotRect{0, 0, 1, 1}}) {
    // Both windows hold a single point, 0 to 0 and 4 to 4. The second rectangle is narrower than
    // its two margins and has a quarter height of 0.
    for (int64_t last : {0, 4}) {
      TimesPlotState state = StateOf(s, last == 0 ? 0 : 4, last, r.right / 2, r.bottom / 2);
      state.picked = PickPoint(r, state);
      const QImage image = Paint(r, state);
      EXPECT_FALSE(image.isNull());
    }
  }
}

}  // namespace
