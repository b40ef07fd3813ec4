// What the picture windows show: the conversion of each visual mode, the
// XOR overlays, the difference window over a changed chroma sample, and
// the saved bitmap.

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <vector>

#include "rawplayer/shell/accelerators.h"
#include "rawplayer/shell/overlays.h"
#include "rawplayer/shell/render_window.h"
#include "rawplayer/shell/rgb_converter.h"
#include "rawplayer/shell/tests/qorv_fixture.h"
#include "yuv2rgb/yuv2rgb.h"

namespace qorv_test {
namespace {

// Blue, green, red of pixel (x, y) of 32-bit rows w pixels wide.
std::vector<int> Bgr(const std::vector<uint8_t>& rgb, int w, int x, int y) {
  // Four bytes per pixel without row padding: in a picture 4 wide, pixel (1, 1) starts at byte 20.
  // The fourth byte is left out, since its value is not part of the colour.
  const uint8_t* p = rgb.data() + (size_t(y) * w + x) * 4;
  return {p[0], p[1], p[2]};
}

// One conversion to check: the format and visual mode to use, the grey expected from them, and a
// name that labels the case in the test output.
struct GreyCase {
  const char* name;
  int format;
  int mode;
  // Grey of each pixel of the 4 × 2 picture, row by row.
  std::vector<int> expected;
};

class GreyModes : public ::testing::TestWithParam<GreyCase> {};

// The picture's samples: Y 10..17, then U 100.., then V 200...
std::vector<uint8_t> SmallPicture(int format) {
  const bool is420 = format == kFormatIyuv || format == kFormatYv12;
  // Samples per chroma plane for 4 by 2 pixels: 4:2:0 has one row of two, 4:2:2 two rows of two.
  const int chroma = is420 ? 2 : 4;
  std::vector<uint8_t> p;
  // Each plane has its own range of values, so a grey taken from the wrong plane or row shows up
  // in the comparison.
  for (int i = 0; i < 8; ++i) p.push_back(static_cast<uint8_t>(10 + i));
  for (int i = 0; i < chroma; ++i) p.push_back(static_cast<uint8_t>(100 + i));
  for (int i = 0; i < chroma; ++i) p.push_back(static_cast<uint8_t>(200 + i));
  return p;
}

TEST_P(GreyModes, WritesThePlaneAsGreyOverThePixelsItCovers) {
  const GreyCase& c = GetParam();
  const std::vector<uint8_t> picture = SmallPicture(c.format);
  // The filler differs from every expected grey, so an unwritten pixel fails the check, and it
  // shows whether the fourth byte was touched.
  std::vector<uint8_t> rgb(4 * 2 * 4, 0xAB);
  CRgbConverter converter;
  converter.visualMode = c.mode;
  // The pitch of 16 bytes is exactly four pixels, so the rows follow each other without a gap.
  converter.Convert(c.format, picture.data(), rgb.data(), 16, 4, 2);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(Bgr(rgb, 4, i % 4, i / 4), (std::vector<int>{c.expected[i], c.expected[i], c.expected[i]})) << i;
    EXPECT_EQ(rgb[size_t(i) * 4 + 3], 0xAB) << "the fourth byte stays";
  }
}

// In 4:2:0 both picture rows repeat the single chroma row, 100 100 101 101. In 4:2:2 the second
// row has samples of its own, hence 102 102 103 103. The UYVY case also gets a planar picture, as
// that is the layout Convert reads for it.
INSTANTIATE_TEST_SUITE_P(
    FourByTwo, GreyModes,
    ::testing::Values(GreyCase{"Iyuv_Y", kFormatIyuv, kVisualY, {10, 11, 12, 13, 14, 15, 16, 17}},
                      GreyCase{"Iyuv_U", kFormatIyuv, kVisualU, {100, 100, 101, 101, 100, 100, 101, 101}},
                      GreyCase{"Iyuv_V", kFormatIyuv, kVisualV, {200, 200, 201, 201, 200, 200, 201, 201}},
                      GreyCase{"Yv16_U", kFormatYv16, kVisualU, {100, 100, 101, 101, 102, 102, 103, 103}},
                      GreyCase{"Uyvy_V", kFormatUyvy, kVisualV, {200, 200, 201, 201, 202, 202, 203, 203}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Overlays, GridX8ByNoneDrawsOnlyVerticalLinesEvery8Columns) {
  QImage image(40, 10, QImage::Format_RGB32);
  image.fill(QColor(0x12, 0x34, 0x56));
  const QImage before = image;
  DrawGrid(image, {1, 3, 0});
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 40; ++x) {
      // Column 0 is the picture's edge and carries no line, so the first is at column 8 and the
      // last at 32.
      const bool line = x > 0 && x % 8 == 0;
      // A line inverts the colour beneath it: 0x123456 becomes 0xEDCBA9.
      EXPECT_EQ(image.pixel(x, y) & 0xFFFFFF, line ? 0xEDCBA9u : 0x123456u) << x << "," << y;
    }
  // A second drawing inverts the same pixels back, which must restore the image exactly.
  DrawGrid(image, {1, 3, 0});
  EXPECT_EQ(image, before);
}

TEST(Overlays, CropPathDrawsEachCornerOnceAndErasesItself) {
  QImage image(20, 20, QImage::Format_RGB32);
  image.fill(Qt::black);
  DrawCropPath(image, {MetricRegion::kInside, 2, 3, 10, 12});
  int lit = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) lit += (image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
  // The sides span 8 and 9 pixels, so the closed path has 34 points. A corner drawn twice would
  // turn black again, and with all four doubled the count would be 30.
  EXPECT_EQ(lit, 2 * (8 + 9));
  for (QPoint corner : {QPoint(2, 3), QPoint(10, 3), QPoint(10, 12), QPoint(2, 12)})
    EXPECT_EQ(image.pixel(corner) & 0xFFFFFF, 0xFFFFFFu) << corner.x() << "," << corner.y();
  // The same rectangle drawn again erases itself, which is what RedrawCrop relies on when the
  // region changes.
  DrawCropPath(image, {MetricRegion::kInside, 2, 3, 10, 12});
  EXPECT_EQ(image.pixel(10, 12) & 0xFFFFFF, 0u);
  // A region of the whole picture draws no path, even with the corners filled in.
  DrawCropPath(image, {MetricRegion::kWhole, 2, 3, 10, 12});
  EXPECT_EQ(image.pixel(2, 3) & 0xFFFFFF, 0u);
}

class PictureWindows : public QorvTest {};

TEST_F(PictureWindows, SourceWindowShowsTheKernelsConversionOfTheFrame) {
  ASSERT_TRUE(OpenQcif());
  dlg->SeekAndUpdate(1);
  const std::vector<uint8_t>& picture = dlg->Document().SourcePicture();
  std::vector<uint8_t> expected(176 * 144 * 4);
  const int64_t luma = 176 * 144;
  // The expected pixels come straight from the kernel, without the converter. V is passed first
  // and starts after the luma and the quarter-size U plane.
  Yv12ToRgb32(picture.data(), expected.data(), picture.data() + luma + luma / 4, picture.data() + luma, 176, 144,
              176 * 4, 176, 0);
  CRender* window = dlg->Views().Window(kKindSource);
  ASSERT_NE(window, nullptr);
  const QImage shown = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // At native size the grab is not scaled, so pixels can be compared one to one.
  ASSERT_EQ(shown.size(), QSize(176, 144));
  for (int y = 0; y < 144; ++y)
    for (int x = 0; x < 176; ++x) {
      const std::vector<int> e = Bgr(expected, 176, x, y);
      const QRgb p = shown.pixel(x, y);
      ASSERT_EQ((std::vector<int>{qBlue(p), qGreen(p), qRed(p)}), e) << x << "," << y;
    }
}

TEST_F(PictureWindows, ComparisonChangesTheDifferenceExactlyOverThePatchedChromaSample) {
  ASSERT_TRUE(OpenQcif());
  // Set while no difference window exists, so this also checks that the mode is kept and titles
  // the window once the reference opens.
  dlg->Views().SetDiffMode(kDiffComparison);
  ASSERT_TRUE(dlg->OpenOriginal(Fixture("rawplayer/qcif_iyuv_patched.yuv")));
  EXPECT_EQ(dlg->Views().Window(kKindResult)->windowTitle(), QStringLiteral("(comparison)"));
  dlg->SeekAndUpdate(1);
  const QImage shown = dlg->Views().Window(kKindResult)->grab().toImage();
  // Byte 100 of the 88-sample-wide U plane: chroma row 1, column 12.
  const QRect patched(24, 2, 2, 2);
  // Pixel (0, 0) lies outside the patched square and so stands for the unchanged colour.
  const QRgb background = shown.pixel(0, 0);
  // Checks both directions: the four pixels at x 24 to 25 and y 2 to 3 must differ from the
  // background, and all the others must equal it.
  for (int y = 0; y < 144; ++y)
    for (int x = 0; x < 176; ++x)
      ASSERT_EQ(shown.pixel(x, y) != background, patched.contains(x, y)) << x << "," << y;
}

TEST_F(PictureWindows, SavedShotIsBottomUpBitmapOfTheSurface) {
  ASSERT_TRUE(OpenQcif());
  // Given without an extension; the file is read back as shot.bmp because SaveBitmapAs appends it.
  prompter->saveAnswer = QString::fromStdString(dir.File("shot"));
  CRender* window = dlg->Views().Window(kKindSource);
  window->SaveBitmapAs();
  const std::vector<uint8_t> file = test_support::ReadFileBytes(dir.File("shot.bmp"));
  // The two bitmap headers take 54 bytes, and rows of 4-byte pixels need no padding, which makes
  // 101430 bytes in all.
  ASSERT_EQ(file.size(), 54u + 176u * 144u * 4u);
  const QImage& surface = dlg->Views().Display(kKindSource).Surface();
  // The colours of the bottom row, each pixel opaque whatever the surface
  // holds in its fourth byte.
  for (int x = 0; x < 176; ++x) {
    // Rows are stored bottom-up, so the first one after the headers is picture row 143.
    const size_t at = 54 + size_t(x) * 4;
    ASSERT_TRUE(std::equal(file.begin() + at, file.begin() + at + 3, surface.constScanLine(143) + x * 4)) << x;
    ASSERT_EQ(file[at + 3], 0xFF) << x;
  }
  EXPECT_TRUE(prompter->messages.empty());
}

TEST_F(PictureWindows, ShotNamedBmpKeepsItsName) {
  EXPECT_EQ(BitmapFileName(QStringLiteral("shot.bmp")), QStringLiteral("shot.bmp"));
  // The extension is compared with its case, so BMP does not count as bmp and a second one is
  // added.
  EXPECT_EQ(BitmapFileName(QStringLiteral("shot.BMP")), QStringLiteral("shot.BMP.bmp"));
  EXPECT_EQ(BitmapFileName(QStringLiteral("shot")), QStringLiteral("shot.bmp"));
}

TEST_F(PictureWindows, ShotToUnwritablePathIsReported) {
  ASSERT_TRUE(OpenQcif());
  // The folder does not exist, so the file cannot be opened for writing and the save fails.
  prompter->saveAnswer = QString::fromStdString(dir.File("no-such-folder/shot"));
  dlg->Views().Window(kKindSource)->SaveBitmapAs();
  // Exactly one message: the failure is told to the user once and leaves no file behind.
  ASSERT_EQ(prompter->messages.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir.File("no-such-folder/shot.bmp")));
}

TEST_F(PictureWindows, WindowsAreTitledAndLimitedToTwiceTheirSize) {
  ASSERT_TRUE(OpenQcif());
  ASSERT_TRUE(dlg->OpenOriginal(Fixture("rawplayer/qcif_iyuv_patched.yuv")));
  const CPictureViews& views = dlg->Views();
  EXPECT_EQ(views.Window(kKindSource)->windowTitle(), Fixture("rawplayer/qcif_iyuv.yuv"));
  EXPECT_EQ(views.Window(kKindOriginal)->windowTitle(),
            QStringLiteral("(org)") + Fixture("rawplayer/qcif_iyuv_patched.yuv"));
  // No mode was chosen here, so the title comes from the default branch of ResultTitle.
  EXPECT_EQ(views.Window(kKindResult)->windowTitle(), QStringLiteral("(none)"));
  // Twice 176 by 144; the limit holds for all three windows because each is made with the source's
  // geometry.
  for (int kind : {kKindSource, kKindOriginal, kKindResult})
    EXPECT_EQ(views.Window(kind)->maximumSize(), QSize(352, 288));
}

TEST_F(PictureWindows, NativeSizeKeyRestoresAResizedWindow) {
  ASSERT_TRUE(OpenQcif());
  CRender* window = dlg->Views().Window(kKindSource);
  // Within the 352 by 288 limit, so the resize is not cut back and the window really leaves its
  // native size.
  window->resize(300, 200);
  EXPECT_FALSE(window->AtNativeSize());
  // Sent as the accelerator command, so the path from the key command to the window is tested
  // along with the resize.
  dlg->OnAccelerator(kCmdNativeSize, window);
  EXPECT_TRUE(window->AtNativeSize());
}

}  // namespace
}  // namespace qorv_test
