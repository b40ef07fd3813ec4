// The H.264 view's overlays in pixels: a few macroblocks drawn through the
// Qt overlay canvas into a picture, where the recording says they go.

#include <gtest/gtest.h>

#include <QImage>

#include "mainprog/backend/qt/qt_overlay_canvas.h"
#include "mainprog/views/avc/tests/view/avc_view_harness.h"

namespace {

using namespace avc_view_test;

constexpr uint32_t kGround = 0x00405060;

// The pixel as COLORREF.
COLORREF At(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

struct Drawn {
  QImage image;
  HRESULT hr = E_FAIL;
};

Drawn Draw(BuiltPicture& picture, const std::function<void(AppSettings&)>& switches,
           const std::function<void(OverlayCanvas&)>& after = {}) {
  ViewRig rig;
  rig.Settings(switches);
  EXPECT_EQ(rig.Show(picture), S_OK);
  Drawn d{QImage(16 * picture.width, 16 * picture.height, QImage::Format_RGB32)};
  d.image.fill(kGround);
  QtOverlayCanvas canvas;
  OverlayCanvas& dc = canvas.Begin(d.image.bits(), d.image.bytesPerLine(), d.image.width(), d.image.height());
  dc.SetPen(RGB(255, 0, 0), 0);
  d.hr = rig.view.DrawOverlays(dc);
  if (after) after(dc);
  canvas.End();
  return d;
}

TEST(AvcViewPixels, QuantiserGreysFillTheirMacroblocks) {
  BuiltPicture picture(2, 1);
  picture.Mb(0, 0).qp = 25;
  picture.Mb(1, 0).qp = 51;
  const Drawn d = Draw(picture, [](AppSettings& s) { s.m_bMbQuantVisible = 1; });
  ASSERT_EQ(d.hr, S_OK);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(At(d.image, x, y), x < 16 ? 0x828282u : 0u) << x << "," << y;
}

TEST(AvcViewPixels, NumbersAreBlackOnLightAndWhiteOnDark) {
  BuiltPicture picture(2, 1);
  picture.Mb(0, 0).qp = 25;
  picture.Mb(1, 0).qp = 26;
  const Drawn d = Draw(picture, [](AppSettings& s) { s.m_bMbQuantVisible = s.m_bNumbersOnQuantizer = 1; });
  int dark = 0, light = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) dark += At(d.image, x, y) < 0x828282u;
  for (int y = 0; y < 16; ++y)
    for (int x = 16; x < 32; ++x) light += At(d.image, x, y) > 0x7d7d7du;
  EXPECT_GT(dark, 10);
  EXPECT_GT(light, 10);
}

TEST(AvcViewPixels, SliceBoundaryPartitionAndVectorLinesLandOnTheirPixels) {
  BuiltPicture picture(3, 2);
  picture.Mb(1, 0).slice_number = 1;
  picture.Mb(2, 0).slice_number = 1;
  picture.Mb(0, 1).slice_number = 1;
  picture.Mb(1, 1).slice_number = 1;
  picture.Mb(2, 1).slice_number = 1;
  AvcMbInfo& mb = picture.Mb(2, 1);
  MakeInter(mb, kP);
  mb.partition_mode = 1;
  std::fill(mb.pred_direction, mb.pred_direction + 4, 1);
  mb.mv[0] = {-3, 5, 0, 0};
  mb.mv[8] = {-20, 0, 0, 0};
  const Drawn d = Draw(picture, [](AppSettings& s) {
    s.m_bMbSliceBndVisible = s.m_bMbPartitionVisible = s.m_bMbMVectorsVisible = 1;
  });
  const COLORREF l0 = AvcColors().m_clrMVL0;
  // The boundary between slice 0 (top-left) and 1: two columns on each side
  // of x = 16 in the top row, two rows on each side of y = 16 on the left.
  for (int y = 1; y < 15; ++y) {
    EXPECT_EQ(At(d.image, 15, y), 0xFF3232u) << y;
    EXPECT_EQ(At(d.image, 17, y), 0xFF3232u) << y;
  }
  for (int x = 1; x < 15; ++x) {
    EXPECT_EQ(At(d.image, x, 15), 0xFF3232u) << x;
    EXPECT_EQ(At(d.image, x, 17), 0xFF3232u) << x;
  }
  EXPECT_EQ(At(d.image, 40, 8), RGB(0x40, 0x50, 0x60));  // no boundary inside a slice
  // The 16x8 line and the grid in black.
  EXPECT_EQ(At(d.image, 40, 24), 0u);
  EXPECT_EQ(At(d.image, 32, 4), 0u);
  // The vector (-3, 5) from (32, 16) to (32, 17), end excluded, over the
  // grid line; the second partition's (-20, 0) from (32, 24) leftwards.
  EXPECT_EQ(At(d.image, 32, 16), l0);
  EXPECT_EQ(At(d.image, 32, 17), 0u);
  for (int x = 28; x <= 32; ++x) EXPECT_EQ(At(d.image, x, 24), l0) << x;
  EXPECT_NE(At(d.image, 27, 24), l0);
}

TEST(AvcViewPixels, OverlaysGiveThePenBack) {
  BuiltPicture picture(1, 2);
  picture.Mb(0, 0).flags |= kAvcMbField;  // the wide black field bar
  const Drawn d = Draw(
      picture, [](AppSettings& s) { s.m_bMbTypesVisible = 1; },
      [](OverlayCanvas& dc) {
        dc.MoveTo(0, 30);
        dc.LineTo(16, 30);
      });
  // The caller's thin red pen, not the overlay's black or wide one.
  EXPECT_EQ(At(d.image, 2, 30), RGB(255, 0, 0));
  EXPECT_EQ(At(d.image, 2, 29), RGB(0x40, 0x50, 0x60));
  EXPECT_EQ(At(d.image, 2, 31), RGB(0x40, 0x50, 0x60));
}

}  // namespace
