// The zoom window: its patch at the picture's borders, its caption and
// the freeze click of a picture window.

#include <gtest/gtest.h>

#include <QTest>

#include "rawplayer/shell/render_window.h"
#include "rawplayer/shell/tests/qorv_fixture.h"
#include "rawplayer/shell/zoom_dlg.h"
#include "rawplayer/shell/zoom_patch.h"
#include "tests/support/guarded_buffer.h"

namespace qorv_test {
namespace {

// Even on both sides, so the 4:2:0 chroma planes come out whole: 48 luma bytes, then 4 x 3 = 12
// each for U and V, 72 in all.
constexpr int kW = 8, kH = 6;

// `x` and `y` are the patch's centre and may lie outside the picture; `name` becomes the test's
// suffix, so it must be unique within the suite.
struct BorderCase {
  const char* name;
  int format;
  int x, y;
};

class ZoomBorders : public ::testing::TestWithParam<BorderCase> {};

// Buffers that end right before an inaccessible page: a read past the
// picture faults.
TEST_P(ZoomBorders, CellsOutsideThePictureAreZeroAndNothingIsReadOutside) {
  const BorderCase& c = GetParam();
  const bool is420 = c.format == kFormatIyuv;
  // The two fills differ and neither is zero, so a blank cell, or one read from the wrong buffer,
  // shows up in the comparison.
  test_support::GuardedBuffer rgb(kW * kH * 4, 0x40);
  // The size must be exact, 72 bytes for IYUV and 96 for YV16: spare bytes at the end would let a
  // read past the picture go unnoticed.
  test_support::GuardedBuffer picture(is420 ? kW * kH * 3 / 2 : kW * kH * 2, 0x80);
  ZoomPatch patch;
  FillZoomPatch(&patch, {rgb.data(), picture.data(), c.format, kW, kH}, c.x, c.y);
  EXPECT_EQ(patch.x, c.x);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Cells run row by row with the centre at index 4. For the centre (7, 5), row 6 and column 8
      // are outside, so cells 2, 5, 6, 7 and 8 must be zero.
      const int row = c.y - 1 + i, column = c.x - 1 + j;
      const bool inside = row >= 0 && row < kH && column >= 0 && column < kW;
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(patch.rgb[i * 3 + j][k], inside ? 0x40 : 0) << i << "," << j;
        EXPECT_EQ(patch.yuv[i * 3 + j][k], inside ? 0x80 : 0) << i << "," << j;
      }
    }
}

// With RightEdge the centre is one column past the picture, yet its left neighbours in column 7
// are still real pixels; with FarOutside all nine cells are zero.
INSTANTIATE_TEST_SUITE_P(
    Corners, ZoomBorders,
    ::testing::Values(BorderCase{"TopLeft", kFormatIyuv, 0, 0}, BorderCase{"BottomRight", kFormatIyuv, kW - 1, kH - 1},
                      BorderCase{"BottomRight422", kFormatYv16, kW - 1, kH - 1},
                      BorderCase{"FarOutside", kFormatYv16, -100, 5000}, BorderCase{"RightEdge", kFormatIyuv, kW, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZoomPatch, ReadsColourAndSamplesOfEachCell) {
  std::vector<uint8_t> rgb(kW * kH * 4), picture(kW * kH * 3 / 2);
  // Each byte holds its own offset, so an expected value below is the address read. The larger
  // buffer has 192 bytes, so no value wraps.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i);
  ZoomPatch patch;
  FillZoomPatch(&patch, {rgb.data(), picture.data(), kFormatIyuv, kW, kH}, 3, 3);
  // Centre cell: pixel (3, 3) at byte 4·(3·8 + 3) = 108; U at 48 + 1·4 + 1, V 12 further.
  EXPECT_EQ(patch.rgb[4][0], 110);
  // The picture's pixels are stored blue first and the patch holds red first, hence 108 in the
  // last place and 110 in the first.
  EXPECT_EQ(patch.rgb[4][2], 108);
  // Luma is at 3·8 + 3 = 27.
  EXPECT_EQ(patch.yuv[4][0], 27);
  EXPECT_EQ(patch.yuv[4][1], 53);
  EXPECT_EQ(patch.yuv[4][2], 65);
}

TEST(ZoomCaption, NamesKindCentreAndFreeze) {
  ZoomPatch patch;
  patch.x = 10;
  patch.y = 20;
  EXPECT_EQ(ZoomCaption(kKindSource, patch), QStringLiteral("(src) 10x20 (_)"));
  patch.frozen = 1;
  EXPECT_EQ(ZoomCaption(kKindResult, patch), QStringLiteral("(res) 10x20 (*)"));
}

class ZoomWindow : public QorvTest {};

TEST_F(ZoomWindow, AtOriginShowsZerosInRowAndColumnMinusOne) {
  ASSERT_TRUE(OpenQcif());
  CRender* window = dlg->Views().Window(kKindSource);
  window->SetZoomShown(true);
  Mouse(window, QEvent::MouseMove, QPoint(0, 0));
  const ZoomPatch& patch = window->Zoom()->Patch();
  EXPECT_EQ(patch.x, 0);
  EXPECT_EQ(patch.y, 0);
  // Cells 0 to 2 are row -1; 3 and 6 are column -1 of the rows below.
  for (int cell : {0, 1, 2, 3, 6})
    for (int k = 0; k < 3; ++k) EXPECT_EQ(patch.yuv[cell][k] | patch.rgb[cell][k], 0) << cell;
  EXPECT_EQ(patch.yuv[4][0], dlg->Document().SourcePicture()[0]);
  // The drawing area shows the centre cell in the pixel's colour (at a
  // point left of its numbers and clear of the marks).
  const QImage area = window->Zoom()->DrawingArea()->grab().toImage();
  EXPECT_EQ(area.pixelColor(47, 60), QColor(patch.rgb[4][0], patch.rgb[4][1], patch.rgb[4][2]));
  EXPECT_EQ(area.pixelColor(5, 30), QColor(Qt::black));
}

TEST_F(ZoomWindow, PlainClickFreezesAndSecondClickUnfreezes) {
  ASSERT_TRUE(OpenQcif());
  CRender* window = dlg->Views().Window(kKindSource);
  window->SetZoomShown(true);
  Mouse(window, QEvent::MouseMove, QPoint(10, 20));
  Click(window, QPoint(10, 20));
  EXPECT_TRUE(window->Zoom()->windowTitle().endsWith(QStringLiteral("(*)"))) << window->Zoom()->windowTitle().toStdString();
  Mouse(window, QEvent::MouseMove, QPoint(30, 40));
  EXPECT_EQ(window->Zoom()->Patch().x, 10) << "a frozen zoom stays";
  // No mouse move follows, so the unfreezing click itself must bring the patch to 30x40.
  Click(window, QPoint(30, 40));
  EXPECT_EQ(window->Zoom()->windowTitle(), QStringLiteral("(src) 30x40 (_)"));
}

TEST_F(ZoomWindow, PositionIsKeptWhenItsWindowCloses) {
  ASSERT_TRUE(OpenQcif());
  ASSERT_TRUE(dlg->OpenOriginal(Fixture("rawplayer/qcif_iyuv_patched.yuv")));
  dlg->Views().Window(kKindOriginal)->Zoom()->move(500, 200);
  dlg->CloseOriginal();
  // Read from the settings, since the zoom's own window is closed by now.
  EXPECT_EQ(dlg->Settings().zoomOriginalX, 500);
  EXPECT_EQ(dlg->Settings().zoomOriginalY, 200);
}

}  // namespace
}  // namespace qorv_test
