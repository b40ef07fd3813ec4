/*
 * Draws lines, shapes and text through a QtOverlayCanvas into a small picture in memory and then
 * checks the pixels themselves. A test hands the picture's memory to the canvas with Begin, draws
 * through the interface Begin returns, calls End, and reads the image. The set of pixels that
 * differ from the ground colour shows both what is missing and what was drawn too far. Text and
 * pies are also compared with a second picture painted straight through QPainter.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>
#include <set>
#include <utility>

#include "mainprog/backend/qt/qt_overlay_canvas.h"

namespace {

constexpr int kW = 40, kH = 30;
constexpr uint32_t kGround = 0x00202020;
// A COLORREF keeps red in its low byte while the image's pixels are 0xRRGGBB, so this colour is
// looked for as 0xFF0000 below.
constexpr COLORREF kRed = RGB(255, 0, 0);

struct Picture {
  Picture() : image(kW, kH, QImage::Format_RGB32) { image.fill(kGround); }
  QImage image;
  // The canvas gets the image's own memory, not a copy, so the picture has to live until End.
  OverlayCanvas& Begin(QtOverlayCanvas& canvas) {
    return canvas.Begin(image.bits(), image.bytesPerLine(), image.width(), image.height());
  }
  // The pixels that are no longer the ground.
  std::set<std::pair<int, int>> Changed() const {
    // A pixel drawn in exactly the ground colour does not count as changed, so tests draw in other
    // colours. The mask drops the alpha byte, which pixel() reports as 0xFF for this format.
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if ((image.pixel(x, y) & 0xFFFFFF) != kGround) out.insert({x, y});
    return out;
  }
};

struct LineCase {
  // Becomes the last part of the test's name, so it must be unique and hold only letters and
  // digits.
  const char* name;
  int x0, y0, x1, y1;
  std::set<std::pair<int, int>> pixels;
};

class ThinLine : public testing::TestWithParam<LineCase> {};

TEST_P(ThinLine, DrawsEveryPixelUpToButNotIncludingTheEndPoint) {
  const LineCase& c = GetParam();
  Picture p;
  QtOverlayCanvas canvas;
  OverlayCanvas& dc = p.Begin(canvas);
  dc.SetPen(kRed, 0);
  dc.MoveTo(c.x0, c.y0);
  dc.LineTo(c.x1, c.y1);
  canvas.End();
  // Comparing whole sets fails on a missing pixel as well as on an extra one, such as the end
  // point.
  EXPECT_EQ(p.Changed(), c.pixels);
  for (const auto& [x, y] : c.pixels) {
    EXPECT_EQ(p.image.pixel(x, y) & 0xFFFFFF, 0xFF0000u);
  }
}

// The expected pixels follow the nearest row for each column. In the shallow case y is x * 2 / 6:
// x = 1 gives 0.33 and row 0, x = 2 gives 0.67 and row 1, x = 5 gives 1.67 and row 2. The clipped
// case starts at x = -3 and keeps only columns 0 to 2.
INSTANTIATE_TEST_SUITE_P(
    Lines, ThinLine,
    testing::Values(LineCase{"Horizontal", 2, 3, 6, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
                    LineCase{"Leftwards", 6, 3, 2, 3, {{6, 3}, {5, 3}, {4, 3}, {3, 3}}},
                    LineCase{"Vertical", 5, 1, 5, 4, {{5, 1}, {5, 2}, {5, 3}}},
                    LineCase{"Diagonal", 0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
                    LineCase{"Shallow", 0, 0, 6, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}}},
                    LineCase{"ZeroLength", 7, 7, 7, 7, {}},
                    LineCase{"ClippedAtTheEdges", -3, 29, 3, 29, {{0, 29}, {1, 29}, {2, 29}}}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(QtOverlayCanvas, AnExclusiveOrLineDrawnTwiceLeavesThePictureAsItWas) {
  Picture p;
  QtOverlayCanvas canvas;
  OverlayCanvas& dc = p.Begin(canvas);
  dc.SetXorPen(true);
  dc.SetPen(RGB(255, 255, 255), 0);
  for (int pass = 0; pass < 2; ++pass) {
    dc.MoveTo(1, 1);
    dc.LineTo(30, 20);
    // 0x20 ^ 0xFF is 0xDF. Without this check a canvas that drew nothing would pass the test,
    // since the picture would be unchanged at the end too.
    if (pass == 0) {
      EXPECT_EQ(p.image.pixel(1, 1) & 0xFFFFFF, 0xDFDFDFu);
    }
  }
  canvas.End();
  EXPECT_TRUE(p.Changed().empty());
}

TEST(QtOverlayCanvas, RectangleOutlinesWithThePenAndFillsTheInsideWithTheBrush) {
  Picture p;
  QtOverlayCanvas canvas;
  OverlayCanvas& dc = p.Begin(canvas);
  dc.SetPen(kRed, 1);
  dc.SetBrush(RGB(0, 0, 255));
  dc.Rectangle(2, 2, 6, 5);  // right and bottom edges left out
  canvas.End();
  // The box covers columns 2 to 5 and rows 2 to 4, twelve pixels: ten of border, and (3, 3) and
  // (4, 3) inside.
  std::set<std::pair<int, int>> border, inside;
  for (int y = 2; y < 5; ++y)
    for (int x = 2; x < 6; ++x) (x == 2 || x == 5 || y == 2 || y == 4 ? border : inside).insert({x, y});
  std::set<std::pair<int, int>> all = border;
  all.insert(inside.begin(), inside.end());
  EXPECT_EQ(p.Changed(), all);
  for (const auto& [x, y] : border) {
    EXPECT_EQ(p.image.pixel(x, y) & 0xFFFFFF, 0xFF0000u);
  }
  for (const auto& [x, y] : inside) {
    EXPECT_EQ(p.image.pixel(x, y) & 0xFFFFFF, 0x0000FFu);
  }
}

TEST(QtOverlayCanvas, StampedDigitsLookLikeTheFontDrawnByQPainter) {
  // The same two digits through the stamps and straight through QPainter.
  Picture stamped, painted;
  QtOverlayCanvas canvas;
  OverlayCanvas& dc = stamped.Begin(canvas);
  dc.SelectFont(CanvasFont::kBold14);
  dc.SetTextColor(RGB(255, 255, 0));
  dc.SetTransparentBackground(true);
  dc.DrawText("42", RECT{4, 4, 36, 26}, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  canvas.End();
  {
    QPainter painter(&painted.image);
    painter.setFont(QtOverlayCanvas::FontOf(CanvasFont::kBold14));
    painter.setPen(QColor(255, 255, 0));
    // QRect takes a width and a height where RECT takes edges: 36 - 4 = 32 and 26 - 4 = 22.
    painter.drawText(QRect(4, 4, 32, 22), Qt::AlignCenter, QStringLiteral("42"));
  }
  ASSERT_FALSE(stamped.Changed().empty());
  int worst = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const QRgb a = stamped.image.pixel(x, y), b = painted.image.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                        std::abs(qBlue(a) - qBlue(b))});
    }
  // Centring may round half a pixel apart; the glyphs must not.
  EXPECT_LE(worst, 3) << "stamped text differs from QPainter's";
  // The outermost changed pixels as text, so that a failure prints both boxes.
  auto box = [](const Picture& pic) {
    int l = kW, t = kH, r = -1, b = -1;
    for (const auto& [x, y] : pic.Changed()) l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
    return std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," + std::to_string(b);
  };
  EXPECT_EQ(box(stamped), box(painted));
}

TEST(QtOverlayCanvas, OpaqueTextFillsItsCellsAndStaysInsideItsBox) {
  Picture p;
  QtOverlayCanvas canvas;
  OverlayCanvas& dc = p.Begin(canvas);
  dc.SelectFont(CanvasFont::kNormal11);
  dc.SetTransparentBackground(false);
  dc.SetBackgroundColor(RGB(0, 255, 0));
  dc.SetTextColor(RGB(0, 0, 0));
  // Nine digits are far too wide for ten pixels, so the text has to be cut at the box.
  dc.DrawText("123456789", RECT{10, 10, 20, 20}, DT_SINGLELINE | DT_END_ELLIPSIS);
  canvas.End();
  const auto changed = p.Changed();
  ASSERT_FALSE(changed.empty());
  for (const auto& [x, y] : changed) {
    EXPECT_GE(x, 10);
    EXPECT_LT(x, 20);
    EXPECT_GE(y, 10);
    EXPECT_LT(y, 20);
  }
  EXPECT_EQ(p.image.pixel(10, 10) & 0xFFFFFF, 0x00FF00u);
}

TEST(QtOverlayCanvas, ShapesAndTextFarOutsideThePictureDrawNothingAndNeverWritePastIt) {
  Picture p;
  QtOverlayCanvas canvas;
  OverlayCanvas& dc = p.Begin(canvas);
  dc.SetPen(kRed, 0);
  dc.MoveTo(-1000, -1000);
  dc.LineTo(-10, 5000);
  dc.Ellipse(100, 100, 140, 140);
  dc.Ellipse(-50, -50, -40, -40);
  dc.FillRect(RECT{-100, -100, -1, 1000}, kRed);
  dc.DrawText("99", RECT{kW + 5, 0, kW + 40, 20}, DT_CENTER);
  dc.DrawText("99", RECT{-40, -40, -1, -1}, DT_RIGHT);
  dc.SetPen(kRed, 3);
  // Goes on from the last line's end, (-10, 5000), and passes the picture's rows near x = 2490,
  // far to the right of it.
  dc.LineTo(5000, -5000);
  dc.Pie(-20, -20, -2, -2, 0, 0, 1, 1);
  // The point lies inside the picture, but a single point makes no segment, so pixel (0, 0) must
  // stay as it was.
  CanvasPoint none[] = {{0, 0}};
  dc.Polyline(none, 1);
  canvas.End();
  EXPECT_TRUE(p.Changed().empty());
}

TEST(QtOverlayCanvas, SmallEllipsesComeFromStampsInsideTheirBox) {
  Picture p;
  QtOverlayCanvas canvas;
  OverlayCanvas& dc = p.Begin(canvas);
  dc.SetPen(kRed, 0);
  dc.SetBrush(RGB(0, 0, 255));
  dc.Ellipse(10, 10, 18, 18);
  dc.Ellipse(20, 10, 28, 18);  // the same stamp again
  canvas.End();
  const auto changed = p.Changed();
  ASSERT_FALSE(changed.empty());
  for (const auto& [x, y] : changed) {
    EXPECT_TRUE((x >= 10 && x < 18) || (x >= 20 && x < 28)) << x;
    EXPECT_TRUE(y >= 10 && y < 18) << y;
  }
  EXPECT_EQ(p.image.pixel(14, 14) & 0xFFFFFF, 0x0000FFu);  // the inside
  // Ten pixels right of the first centre, as the second box is, so a reused stamp must land at its
  // new place.
  EXPECT_EQ(p.image.pixel(24, 14) & 0xFFFFFF, 0x0000FFu);
}

}  // namespace

namespace {

TEST(QtOverlayCanvas, PiesBetweenStampedEllipsesLeaveTheRestOfThePictureAlone) {
  Picture p;
  QtOverlayCanvas canvas;
  OverlayCanvas& dc = p.Begin(canvas);
  dc.SetPen(RGB(0, 0, 0), 0);
  dc.SetBrush(RGB(0, 255, 0));
  dc.Ellipse(4, 4, 13, 13);
  dc.SetBrush(RGB(255, 255, 255));
  // The radial points only give directions from the box's centre; they lie outside the box, and
  // nothing may be drawn there.
  dc.Pie(4, 4, 13, 13, 8, 0, 0, 8);
  dc.SetBrush(RGB(0, 255, 0));
  dc.Ellipse(20, 4, 29, 13);
  canvas.End();
  for (const auto& [x, y] : p.Changed()) {
    EXPECT_TRUE((x >= 4 && x < 13) || (x >= 20 && x < 29)) << x;
    EXPECT_TRUE(y >= 4 && y < 13) << y;
  }
}

}  // namespace

namespace {

// The halved markers of the codec views: both halves stamped, pixel for
// pixel what Qt paints for the same pies.
TEST(QtOverlayCanvas, StampedPiesArePaintedOnesPixelForPixel) {
  Picture stamped;
  QtOverlayCanvas canvas;
  OverlayCanvas& dc = stamped.Begin(canvas);
  dc.SetPen(RGB(0, 0, 0), 0);
  // The second marker is the first moved by 16, radial points included, so both have the same
  // angles.
  for (int x : {4, 20}) {
    dc.SetBrush(RGB(0, 255, 0));
    dc.Pie(x, 4, x + 9, 13, x + 4, 0, x + 4, 16);
    dc.SetBrush(RGB(0, 0, 255));
    dc.Pie(x, 4, x + 9, 13, x + 4, 16, x + 4, 0);
  }
  canvas.End();

  // The angles of the radial points from the box's centre, in sixteenths
  // of a degree, as Windows takes them.
  auto angle16 = [](int x, int y) { return std::atan2(8.5 - y, x - 8.5) * 180.0 / M_PI * 16; };
  // The centre is (8.5, 8.5), and y is turned round because it grows downwards in the picture. Up
  // comes to about 93.37 degrees, or 1494, and down to about -93.81 degrees, or -1501.
  const int up = int(std::lround(angle16(8, 0))), down = int(std::lround(angle16(8, 16)));
  // Qt wants a start and a counterclockwise length. From 1494 to -1501 is -2995, which becomes
  // 2765 with a full turn of 5760 added; the other half is 2995, and together they close the
  // circle.
  auto span = [](int from, int to) { return to - from > 0 ? to - from : to - from + 360 * 16; };
  Picture painted;
  {
    QPainter p(&painted.image);
    p.setPen(QPen(QColor(0, 0, 0), 1));
    for (int x : {4, 20}) {
      p.setBrush(QColor(0, 255, 0));
      // Qt's one-pixel outline reaches one pixel past the rectangle's size, so 8 here covers the
      // same nine pixels as the canvas's box from x to x + 9. The halves share an edge, so they
      // are painted in the same order as the stamped ones.
      p.drawPie(QRect(x, 4, 8, 8), up, span(up, down));
      p.setBrush(QColor(0, 0, 255));
      p.drawPie(QRect(x, 4, 8, 8), down, span(down, up));
    }
  }
  // Two empty pictures would also be equal.
  EXPECT_FALSE(stamped.Changed().empty());
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      ASSERT_EQ(stamped.image.pixel(x, y) & 0xFFFFFF, painted.image.pixel(x, y) & 0xFFFFFF) << x << "," << y;
}

}  // namespace
