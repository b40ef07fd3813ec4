// Every named kernel against the layout descriptions, pixel by pixel: which
// bytes give each pixel's samples, which chroma row serves each picture
// row, the row steps, flip, and what is left untouched.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/test_seed.h"
#include "yuv2rgb/tests/expected_pixels.h"
#include "yuv2rgb/tests/named_kernels.h"

namespace yuv2rgb_test {
namespace {

constexpr uint8_t kUntouched = 0xA5;

std::vector<uint8_t> RandomBytes(size_t n, std::mt19937_64& rng) {
  std::vector<uint8_t> b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

// Rows of widths that are not a multiple of the 8- or 16-pixel steps
// exercise the step back at the row's end.
TEST(PackedKernels, EveryPixelOfEveryWidthFollowsItsLayout) {
  std::mt19937_64 rng(test_support::Seed());
  for (Packed in : kPackedLayouts)
    for (Output out : kOutputs)
      for (int width = 8; width <= 40; width += yuv2rgb::GroupPixels(in)) {
        const int height = 3;
        // The pads differ, so a kernel that swapped them would put its second row in the wrong
        // place.
        const ptrdiff_t srcPad = 4, dstPad = 6;
        const ptrdiff_t srcRow = yuv2rgb::PackedRowBytes(in, width), dstRow = width * yuv2rgb::BytesPerPixel(out);
        const std::vector<uint8_t> src = RandomBytes(static_cast<size_t>(height * (srcRow + srcPad)), rng);
        std::vector<uint8_t> dst(static_cast<size_t>(height * (dstRow + dstPad)), kUntouched);
        kPackedKernels[static_cast<int>(in)][static_cast<int>(out)](src.data(), dst.data(), nullptr, nullptr, width,
                                                                    height, dstPad, srcPad);
        // The expected buffer starts with the same fill and receives pixel bytes only, so
        // comparing whole buffers also proves that the pads, including the one after the last row,
        // kept their value.
        std::vector<uint8_t> want(dst.size(), kUntouched);
        for (int r = 0; r < height; ++r)
          for (int x = 0; x < width; ++x) {
            const Yuv s = PackedSample(in, src.data() + r * (srcRow + srcPad), x);
            const std::vector<uint8_t> px = PixelBytes(out, yuv2rgb::ConvertPixel(s.y, s.u, s.v));
            // px holds exactly one pixel, so its size is the step between pixels: pixel 5 in Rgb24
            // starts 15 bytes into the row.
            std::copy(px.begin(), px.end(), want.begin() + r * (dstRow + dstPad) + x * ptrdiff_t(px.size()));
          }
        ASSERT_EQ(dst, want) << PackedName(in) << "To" << OutputName(out) << " width " << width << " seed "
                             << test_support::Seed();
      }
}

// The list's length is also the picture's height, so a case cannot give a height that disagrees
// with its rows.
struct ChromaRowCase {
  const char* name;
  Planar layout;
  std::vector<int> chromaRowOfRow;  // one entry per picture row
};
void PrintTo(const ChromaRowCase& c, std::ostream* os) { *os << c.name; }

class PlanarChromaRows : public testing::TestWithParam<ChromaRowCase> {};

// The chroma planes hold height / 2 (YVU9: height / 4) rows; a last row
// beyond them takes the chroma row of the row above it in its field.
TEST_P(PlanarChromaRows, EachRowTakesItsChromaRowUprightAndFlipped) {
  const ChromaRowCase& c = GetParam();
  const int height = static_cast<int>(c.chromaRowOfRow.size());
  const int cols = yuv2rgb::ChromaColumns(c.layout), rowsDiv = yuv2rgb::ChromaRowsDivisor(c.layout);
  std::mt19937_64 rng(test_support::Seed());
  for (int width : {8, 12, 20, 36}) {
    if (width % cols) continue;
    // Leaves two spare bytes after each chroma row: YVU9 at width 12 has stride 20 and chroma
    // stride 5 for 3 samples. A kernel that stepped by the sample count instead would drift into
    // the wrong bytes.
    const ptrdiff_t stride = width + 2 * rowsDiv;  // the chroma stride is a whole fraction of it
    const ptrdiff_t chromaStride = stride / rowsDiv;
    // Rounded down, so 9 rows of YVU9 have 2 chroma rows and the ninth must reuse the second.
    const int chromaRows = height / rowsDiv;
    const std::vector<uint8_t> luma = RandomBytes(static_cast<size_t>(height * stride), rng);
    const std::vector<uint8_t> cb = RandomBytes(static_cast<size_t>(chromaRows * chromaStride), rng);
    const std::vector<uint8_t> cr = RandomBytes(static_cast<size_t>(chromaRows * chromaStride), rng);
    for (Output out : kOutputs)
      for (int flip : {0, 1}) {
        const ptrdiff_t bpp = yuv2rgb::BytesPerPixel(out), pitch = width * bpp + 4;
        std::vector<uint8_t> dst(static_cast<size_t>(height * pitch), kUntouched);
        // A flipped call is given the address of the last destination row and a positive pitch;
        // the kernel itself moves upwards.
        uint8_t* first = flip ? dst.data() + (height - 1) * pitch : dst.data();
        const bool yvu9 = c.layout == Planar::kYvu9;
        // The named YVU9 kernels take U first and the YV12 ones V first. Both planes are random,
        // so passing them in the wrong order would show as wrong colours.
        kPlanarKernels[static_cast<int>(c.layout)][static_cast<int>(out)](
            luma.data(), first, yvu9 ? cb.data() : cr.data(), yvu9 ? cr.data() : cb.data(), width, height, pitch,
            stride, flip);
        std::vector<uint8_t> want(dst.size(), kUntouched);
        for (int r = 0; r < height; ++r) {
          // Flip changes only where a row is written. Luma and chroma are still chosen by the
          // source row r, so one list of chroma rows serves both directions.
          const ptrdiff_t outRow = (flip ? height - 1 - r : r) * pitch;
          const ptrdiff_t chromaRow = c.chromaRowOfRow[r] * chromaStride;
          for (int x = 0; x < width; ++x) {
            const auto px = PixelBytes(out, yuv2rgb::ConvertPixel(luma[r * stride + x], cb[chromaRow + x / cols],
                                                                   cr[chromaRow + x / cols]));
            std::copy(px.begin(), px.end(), want.begin() + outRow + x * bpp);
          }
        }
        ASSERT_EQ(dst, want) << c.name << " " << OutputName(out) << " width " << width << " flip " << flip;
      }
  }
}

// The interlaced rule 2 · (r / 4) + r mod 2 gives row 5 chroma row 3. With 6 or 7 rows there are
// only 3 chroma rows, 0 to 2, so row 5 falls back to row 3's, which is 1. With 5 rows there are 2,
// so row 4, which would take 2, uses row 2's, which is 0. Six rows of YVU9 have a single chroma
// row for all of them.
INSTANTIATE_TEST_SUITE_P(
    Heights, PlanarChromaRows,
    testing::Values(ChromaRowCase{"Yv12TwoRows", Planar::kYv12, {0, 0}},
                    ChromaRowCase{"Yv12OddHeightLastRowTakesTheRowAbove", Planar::kYv12, {0, 0, 1, 1, 1}},
                    ChromaRowCase{"InterlacedFieldsAlternate", Planar::kYv12Interlaced, {0, 1, 0, 1, 2, 3, 2, 3}},
                    ChromaRowCase{"InterlacedFiveRows", Planar::kYv12Interlaced, {0, 1, 0, 1, 0}},
                    ChromaRowCase{"InterlacedSixRows", Planar::kYv12Interlaced, {0, 1, 0, 1, 2, 1}},
                    ChromaRowCase{"InterlacedSevenRows", Planar::kYv12Interlaced, {0, 1, 0, 1, 2, 1, 2}},
                    ChromaRowCase{"Yvu9FourRowsPerChromaRow", Planar::kYvu9, {0, 0, 0, 0, 1, 1, 1, 1}},
                    ChromaRowCase{"Yvu9SixRows", Planar::kYvu9, {0, 0, 0, 0, 0, 0}},
                    ChromaRowCase{"Yvu9NineRows", Planar::kYvu9, {0, 0, 0, 0, 1, 1, 1, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// A colour as Y, U and V with the 16-bit word it must pack to, written out by hand so that the
// check does not lean on PixelBytes.
struct WordCase {
  const char* name;
  Output out;
  uint8_t y, u, v;
  uint16_t word;
};
void PrintTo(const WordCase& c, std::ostream* os) { *os << c.name; }

class SixteenBitWords : public testing::TestWithParam<WordCase> {};

TEST_P(SixteenBitWords, AreLittleEndianAndTruncated) {
  const WordCase& c = GetParam();
  std::vector<uint8_t> src;
  // XYUV32 gives each pixel its own samples, and its first byte is ignored by the conversion.
  // Eight equal pixels make the narrowest row the kernels take.
  for (int x = 0; x < 8; ++x) src.insert(src.end(), {0, c.y, c.u, c.v});
  uint8_t dst[16];
  kPackedKernels[static_cast<int>(Packed::kXyuv32)][static_cast<int>(c.out)](src.data(), dst, nullptr, nullptr, 8, 1,
                                                                               0, 0);
  // Joins the bytes low first, so a kernel that stored the high byte first would fail on 0xF800,
  // which would read back as 0x00F8.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(dst[2 * x] | dst[2 * x + 1] << 8, c.word) << "pixel " << x;
}

// The red triple converts to 255, 0, 0, which fills only the top field: bits 11 to 15 in 565, bits
// 10 to 14 in 555. In 555 the highest bit stays clear, so white is 0x7FFF. Green keeps six bits in
// 565, which is why grey 130 has 32 there against 16 for red and blue, making 0x8410.
INSTANTIATE_TEST_SUITE_P(
    Words, SixteenBitWords,
    testing::Values(WordCase{"White565", Output::kRgb565, 235, 128, 128, 0xFFFF},
                    WordCase{"White555", Output::kRgb555, 235, 128, 128, 0x7FFF},
                    WordCase{"Red565", Output::kRgb565, 81, 90, 240, 0xF800},
                    WordCase{"Red555", Output::kRgb555, 81, 90, 240, 0x7C00},
                    // 130 grey: 130 >> 3 = 16 and 130 >> 2 = 32 in 565.
                    WordCase{"MidGrey565", Output::kRgb565, 128, 128, 128, 16 << 11 | 32 << 5 | 16}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace yuv2rgb_test
