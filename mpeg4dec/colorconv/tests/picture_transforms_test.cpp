// The table-driven and 16-bit-arithmetic picture transforms on known
// pictures, and their selection by the engine's type codes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mpeg4dec/colorconv/color_convert_job.h"
#include "mpeg4dec/colorconv/picture_transforms.h"

namespace {

// A flat picture, or one whose every row holds its row number in luma.
struct SourcePicture {
  int width, height;
  // Members initialise in declaration order, and the constructor sizes v from u.size(), so u has
  // to stay declared before v.
  std::vector<uint8_t> y, u, v;
  // Chroma dimensions round down: a 16 × 2 picture gets 8 samples per chroma plane, a 3 × 2
  // picture only one.
  SourcePicture(int w, int h, uint8_t Y, uint8_t U, uint8_t V)
      : width(w), height(h), y(static_cast<size_t>(w * h), Y), u(static_cast<size_t>(w / 2 * (h / 2)), U), v(u.size(), V) {}

  // The height parameter goes to the transform and may be negative to ask for the other row order;
  // the buffer is sized from the member height, which stays positive. Bytes the transform does not
  // write keep the fill value.
  std::vector<uint8_t> Run(PictureTransform t, int bytesPerPixel, int height, uint8_t fill = 0xEE) const {
    std::vector<uint8_t> out(static_cast<size_t>(width * this->height * bytesPerPixel), fill);
    t(out.data(), y.data(), u.data(), v.data(), width, width / 2, width, height);
    return out;
  }
};

TEST(PictureTransforms, StudioWhiteIs254ThroughTheTablesAnd253ThroughTheArithmetic) {
  const SourcePicture pic(16, 2, 235, 128, 128);
  for (auto [transform, value] : {std::pair{&ToRgb32, 254}, std::pair{&ToRgb32Mmx, 253}}) {
    const std::vector<uint8_t> out = pic.Run(transform, 4, 2);
    // Every fourth byte must be written as 0; left alone it would still hold 0xEE.
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], i % 4 == 3 ? 0 : value) << i;
  }
}

TEST(PictureTransforms, FlatGreyDithersTo16InEveryChannelOfEveryPixel) {
  // Luma 126 is 110 above black, and 110 · 255 / 219 is about 128, exactly 16 steps of 8. An
  // offset of 0 to 7 added before dropping to five bits therefore still gives 16.
  const SourcePicture pic(16, 4, 126, 128, 128);
  const std::vector<uint8_t> out = pic.Run(ToRgb555Dither, 2, 4);
  for (size_t i = 0; i < out.size(); i += 2) {
    const int word = out[i] | out[i + 1] << 8;
    ASSERT_EQ(word, 16 << 10 | 16 << 5 | 16) << "pixel " << i / 2;
  }
}

// The MMX packer writes the last (width mod 8) pixels as the plain one does.
TEST(PictureTransforms, PackYuy2MmxWritesEveryPixelOfAWidthOf20) {
  // A width of 20 is two groups of eight pixels and a remainder of four.
  SourcePicture pic(20, 2, 0, 0, 0);
  // Luma runs 0–39, U 100–109 and V 200–209; the ranges do not overlap, so a wrong byte shows
  // which plane and sample it came from.
  for (size_t i = 0; i < pic.y.size(); ++i) pic.y[i] = static_cast<uint8_t>(i);
  for (size_t i = 0; i < pic.u.size(); ++i) pic.u[i] = static_cast<uint8_t>(100 + i), pic.v[i] = static_cast<uint8_t>(200 + i);
  const std::vector<uint8_t> plain = pic.Run(PackYuy2, 2, 2), mmx = pic.Run(PackYuy2Mmx, 2, 2);
  EXPECT_EQ(mmx, plain);
  for (int row = 0; row < 2; ++row)
    for (int k = 0; k < 10; ++k) {
      // A row is 40 bytes and a pixel pair four. Row 1, k = 3 starts at byte 52 and holds 26, 103,
      // 27, 203; both rows share the single chroma row.
      const uint8_t* d = plain.data() + row * 40 + 4 * k;
      EXPECT_EQ(d[0], row * 20 + 2 * k);
      EXPECT_EQ(d[1], 100 + k);
      EXPECT_EQ(d[2], row * 20 + 2 * k + 1);
      EXPECT_EQ(d[3], 200 + k);
    }
}

TEST(PictureTransforms, Rgb24WithPositiveHeightPutsTheBottomRowFirst) {
  SourcePicture pic(4, 4, 16, 128, 128);
  for (int x = 0; x < 4; ++x) pic.y[3 * 4 + x] = 235;  // last picture row white
  for (PictureTransform t : {ToRgb24, ToRgb24Mmx}) {
    const std::vector<uint8_t> up = pic.Run(t, 3, 4), down = pic.Run(t, 3, -4);
    // The bound of 253 leaves room for the table and arithmetic versions to differ slightly on
    // white. Offset 3 * 12 is the start of the last output row.
    EXPECT_GE(up[0], 253);
    EXPECT_EQ(up[3 * 12], 0);
    EXPECT_EQ(down[0], 0);
    EXPECT_GE(down[3 * 12], 253);
  }
}

TEST(PictureTransforms, PackedYuvWithNegativeHeightIsFlipped) {
  SourcePicture pic(4, 2, 0, 50, 60);
  for (int x = 0; x < 4; ++x) pic.y[x] = 1, pic.y[4 + x] = 2;
  // The sign works the other way round from RGB24: here a positive height keeps the top row first.
  const std::vector<uint8_t> down = pic.Run(PackUyvy, 2, 2), flipped = pic.Run(PackUyvy, 2, -2);
  EXPECT_EQ(down, std::vector<uint8_t>({50, 1, 60, 1, 50, 1, 60, 1, 50, 2, 60, 2, 50, 2, 60, 2}));
  EXPECT_EQ(flipped, std::vector<uint8_t>({50, 2, 60, 2, 50, 2, 60, 2, 50, 1, 60, 1, 50, 1, 60, 1}));
  EXPECT_EQ(pic.Run(PackYvyu, 2, 2), std::vector<uint8_t>({1, 60, 1, 50, 1, 60, 1, 50, 2, 60, 2, 50, 2, 60, 2, 50}));
}

// A width that is not a multiple of 4 is copied whole.
TEST(PictureTransforms, PlanarCopiesWriteWholeRowsInTheirPlaneOrder) {
  SourcePicture pic(6, 2, 7, 1, 2);
  // Two bytes per pixel allocates 24 bytes, more than the 12 + 3 + 3 the planes need, so only the
  // first 18 are compared.
  const std::vector<uint8_t> i420 = pic.Run(PlanarYuvCopy, 2, 2), yv12 = pic.Run(PlanarYvuCopy, 2, 2);
  const std::vector<uint8_t> luma(12, 7);
  EXPECT_EQ(std::vector<uint8_t>(i420.begin(), i420.begin() + 18),
            (std::vector<uint8_t>{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 1, 1, 1, 2, 2, 2}));
  EXPECT_EQ(std::vector<uint8_t>(yv12.begin(), yv12.begin() + 18),
            (std::vector<uint8_t>{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 2, 2, 2, 1, 1, 1}));
}

// 16-bit arithmetic saturates blue at full luma and full U; the 16-bit
// layouts clamp Y − 16 at zero.
TEST(PictureTransforms, ArithmeticTransformsSaturateAndClamp) {
  // Luma 255 gives 239 after subtracting 16, and U gives 127 after subtracting 128; 17686 + 16383
  // = 34069 is past the 16-bit limit.
  const SourcePicture blue(2, 2, 255, 255, 128);
  const std::vector<uint8_t> out = blue.Run(ToRgb32Mmx, 4, 2);
  EXPECT_EQ(out[0], 255);  // 74·239 + 129·127 saturates at 32767
  const SourcePicture dark(2, 2, 0, 128, 128);
  const std::vector<uint8_t> word = dark.Run(ToRgb565Mmx, 2, 2);
  EXPECT_EQ(word[0] | word[1] << 8, 0);
}

TEST(PictureTransforms, OddWidthLastPixelTakesTheLastChromaSample) {
  SourcePicture pic(3, 2, 100, 90, 200);
  // The constructor made one chroma sample for width 3; the pixel left over after the first pair
  // needs a second, so both planes are refilled before Run.
  pic.u.assign(2, 90), pic.v.assign(2, 200);
  const std::vector<uint8_t> out = pic.Run(PackYuy2, 2, 2);
  // Each row is six bytes: a full pair, then the last pixel as luma and U with no V.
  EXPECT_EQ(out, std::vector<uint8_t>({100, 90, 100, 200, 100, 90, 100, 90, 100, 200, 100, 90}));
}

TEST(PictureTransformSelection, PicksTheColumnAndKeepsTheCurrentAbove8) {
  EXPECT_EQ(SelectPictureTransform(2, false, nullptr), PackYuy2);
  EXPECT_EQ(SelectPictureTransform(2, true, nullptr), PackYuy2Mmx);
  EXPECT_EQ(SelectPictureTransform(7, false, nullptr), ToRgb555Dither);
  EXPECT_EQ(SelectPictureTransform(8, true, nullptr), ToRgb565Mmx);
  EXPECT_EQ(SelectPictureTransform(0, true, nullptr), PlanarYuvCopy);
  // Codes outside the table, above or below, return the transform passed as the third argument.
  EXPECT_EQ(SelectPictureTransform(9, true, ToRgb24), ToRgb24);
  EXPECT_EQ(SelectPictureTransform(-1, false, ToRgb24), ToRgb24);
  EXPECT_EQ(TransformTypeOfFourCc(FourCc('R', '5', '6', '5')), TransformType::Rgb565);
  EXPECT_EQ(TransformTypeOfFourCc(FourCc('Y', 'U', 'Y', 'V')), TransformType::Yuyv);
  EXPECT_EQ(TransformTypeOfFourCc(FourCc('N', 'V', '1', '2')), TransformType::Yv12);
}

}  // namespace
