// The colour equations, the packings and the row kernels on known values,
// through every kernel table and converter level of this machine.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "mpeg4dec/colorconv/kernels/row_kernels.h"
#include "mpeg4dec/colorconv/kernels/yuv_to_rgb_pixel.h"
#include "mpeg4dec/colorconv/tests/hex_text.h"
#include "mpeg4dec/colorconv/tests/kernel_tables.h"
#include "mpeg4dec/colorconv/yuv_to_rgb_tables.h"

namespace {

using colorconv_test::Hex;
using colorconv_test::KernelTablesOfThisMachine;
using T = ConverterOutputType;

// Converts one row of `y` with chroma `u`, `v` through one kernel into a
// destination pre-filled with 0xEE.
std::vector<uint8_t> ConvertRow(YuvRowKernel k, T type, const std::vector<uint8_t>& y, const std::vector<uint8_t>& u,
                                const std::vector<uint8_t>& v) {
  // The buffer ends exactly at the last pixel and the width is y.size(). The kernel is told no
  // chroma length, so `u` and `v` must hold a sample for each whole pixel pair.
  std::vector<uint8_t> dst(y.size() * static_cast<size_t>(BytesPerPixel(type)), 0xEE);
  const YuvRowArgs args{y.data(), u.data(), v.data(), dst.data(), static_cast<int32_t>(y.size())};
  k(&args);
  return dst;
}

// The name becomes the test's suffix, so it must be unique in the table and made of letters,
// digits and underscores.
struct PixelCase {
  const char* name;
  uint8_t y, u, v;
  Rgb rgb;
};

// Inputs at the edges of the equations. Luma 5 lies under black at 16 and must clip to 0. Studio
// white gives blue 255 but red and green 254, so the expected white is not exactly neutral. In
// blue_saturates, U 255 clips blue and pulls green from 254 down to 205, while V at its neutral
// 128 leaves red at 254.
const PixelCase kPixelCases[] = {
    {"black", 16, 128, 128, {0, 0, 0}},
    {"below_black", 5, 128, 128, {0, 0, 0}},
    {"studio_white", 235, 128, 128, {254, 254, 255}},
    {"full_white", 255, 128, 128, {255, 255, 255}},
    {"mid_grey", 128, 128, 128, {130, 130, 130}},
    {"red", 81, 90, 240, {254, 0, 0}},
    {"green", 145, 54, 34, {0, 255, 0}},
    {"blue", 41, 240, 110, {0, 0, 255}},
    {"low_corner", 16, 16, 16, {0, 134, 0}},
    {"blue_saturates", 235, 255, 128, {254, 205, 255}},
};

class PixelValues : public testing::TestWithParam<PixelCase> {};

// A 16-pixel row of the one colour through every RGB kernel gives the
// colour's packing in every pixel.
TEST_P(PixelValues, EveryRgbKernelGivesTheEquationsColour) {
  const PixelCase& c = GetParam();
  // The scalar equation is checked on its own first: a failure here as well as below points at the
  // colour, a failure only below at a kernel or a packing.
  EXPECT_EQ(YuvToRgbPixel(c.y, c.u, c.v), c.rgb);
  // One chroma sample serves two pixels, so 16 luma samples go with 8 of U and 8 of V.
  const std::vector<uint8_t> y(16, c.y), u(8, c.u), v(8, c.v);
  for (const auto& table : KernelTablesOfThisMachine())
    for (int level = 0; level < kConverterCpuLevels; ++level)
      for (T type : {T::Rgb32, T::Rgb24, T::Rgb565, T::Rgb555}) {
        // The four types exclude one another, so exactly one packer fills the buffer, which is
        // sized to that type's pixel.
        std::vector<uint8_t> pixel(static_cast<size_t>(BytesPerPixel(type)));
        if (type == T::Rgb32) PackRgb32(pixel.data(), c.rgb);
        if (type == T::Rgb24) PackRgb24(pixel.data(), c.rgb);
        if (type == T::Rgb565) PackRgb565(pixel.data(), c.rgb);
        if (type == T::Rgb555) PackRgb555(pixel.data(), c.rgb);
        std::vector<uint8_t> expected;
        // Sixteen copies of the pixel make the whole row, 48 bytes for Rgb24, so a kernel that
        // goes wrong in a single pixel fails too.
        for (int i = 0; i < 16; ++i) expected.insert(expected.end(), pixel.begin(), pixel.end());
        EXPECT_EQ(Hex(ConvertRow(table.kernels.yuvRow[level][static_cast<int>(type)], type, y, u, v)), Hex(expected))
            << table.name << " level " << level << " type " << static_cast<int>(type);
      }
}

INSTANTIATE_TEST_SUITE_P(Colours, PixelValues, testing::ValuesIn(kPixelCases),
                         [](const testing::TestParamInfo<PixelCase>& i) { return std::string(i.param.name); });

struct PackingCase {
  const char* name;
  T type;
  std::vector<uint8_t> y, u, v;
  std::string bytes;
};

// Values wrap past 255 through the cast. The ramps used below run 0 to 31, 100 to 115 and 200 to
// 215, so a misplaced byte tells which plane and which sample it came from.
std::vector<uint8_t> Ramp(int first, int n) {
  std::vector<uint8_t> r;
  for (int i = 0; i < n; ++i) r.push_back(static_cast<uint8_t>(first + i));
  return r;
}

// Expected bytes of the two 32-pixel ramp cases; the constants must match the Ramp arguments
// there. Pair k = 1 has luma 2 and 3, U 101 and V 201, so YUY2 gives 02 65 03 C9 and UYVY gives 65
// 02 C9 03.
std::string RampYuv(bool uyvy) {
  std::vector<uint8_t> bytes;
  for (int k = 0; k < 16; ++k) {
    const uint8_t y0 = static_cast<uint8_t>(2 * k), y1 = static_cast<uint8_t>(2 * k + 1);
    const uint8_t u = static_cast<uint8_t>(100 + k), v = static_cast<uint8_t>(200 + k);
    if (uyvy) bytes.insert(bytes.end(), {u, y0, v, y1});
    else bytes.insert(bytes.end(), {y0, u, y1, v});
  }
  return Hex(bytes);
}

// 16-bit pixels are stored low byte first. Grey 130 gives 130 >> 3 = 16 and 130 >> 2 = 32, so
// Rgb565 is 16 << 11 | 32 << 5 | 16 = 0x8410, written 10 84, and Rgb555 is 0x4210. RGB bytes go
// blue, green, red, and the fourth byte of Rgb32 is 0. In the pair cases both pixels share U 240
// but differ in luma, so swapped pixels would show.
const PackingCase kPackingCases[] = {
    {"rgb32_white", T::Rgb32, {235, 235}, {128}, {128}, "FF FE FE 00 FF FE FE 00"},
    {"rgb565_white", T::Rgb565, {235, 235}, {128}, {128}, "FF FF FF FF"},
    {"rgb555_white", T::Rgb555, {235, 235}, {128}, {128}, "FF 7F FF 7F"},
    {"rgb565_grey", T::Rgb565, {128, 128}, {128}, {128}, "10 84 10 84"},
    {"rgb555_grey", T::Rgb555, {128, 128}, {128}, {128}, "10 42 10 42"},
    {"rgb24_pair", T::Rgb24, {235, 16}, {240}, {128}, "FF D3 FE E1 00 00"},
    {"rgb32_pair", T::Rgb32, {235, 16}, {240}, {128}, "FF D3 FE 00 E1 00 00 00"},
    {"yuy2_ramp", T::Yuy2, Ramp(0, 32), Ramp(100, 16), Ramp(200, 16), RampYuv(false)},
    {"uyvy_ramp", T::Uyvy, Ramp(0, 32), Ramp(100, 16), Ramp(200, 16), RampYuv(true)},
    // An odd width's last pixel takes the row's last chroma sample.
    {"yuy2_odd_width", T::Yuy2, {1, 2, 3}, {10}, {20}, "01 0A 02 14 03 0A"},
    {"uyvy_odd_width", T::Uyvy, {1, 2, 3}, {10}, {20}, "0A 01 14 02 0A 03"},
    {"rgb32_odd_width", T::Rgb32, {16, 16, 235}, {128}, {128}, "00 00 00 00 00 00 00 00 FF FE FE 00"},
};

class Packings : public testing::TestWithParam<PackingCase> {};

// The expected bytes are spelled out rather than made by the Pack functions, so an error shared by
// those functions and the kernels cannot cancel out.
TEST_P(Packings, EveryKernelWritesTheseBytes) {
  const PackingCase& c = GetParam();
  for (const auto& table : KernelTablesOfThisMachine())
    for (int level = 0; level < kConverterCpuLevels; ++level)
      EXPECT_EQ(Hex(ConvertRow(table.kernels.yuvRow[level][static_cast<int>(c.type)], c.type, c.y, c.u, c.v)), c.bytes)
          << table.name << " level " << level;
}

INSTANTIATE_TEST_SUITE_P(Bytes, Packings, testing::ValuesIn(kPackingCases),
                         [](const testing::TestParamInfo<PackingCase>& i) { return std::string(i.param.name); });

// Rows whose width leaves a partial step, or an odd pixel, at every level:
// every pixel is converted, the first as much as the last.
class RowWidths : public testing::TestWithParam<int> {};

TEST_P(RowWidths, EveryPixelOfTheRowIsConverted) {
  const int width = GetParam();
  // width / 2 rounds down: 9 pixels bring 4 chroma samples and 33 bring 16. The last pixel of an
  // odd row has no sample of its own, and a kernel that indexed one would read past the vector.
  const std::vector<uint8_t> y(static_cast<size_t>(width), 235), u(static_cast<size_t>(width / 2), 128), v(u);
  for (const auto& table : KernelTablesOfThisMachine())
    for (int level = 0; level < kConverterCpuLevels; ++level)
      for (T type : {T::Rgb32, T::Rgb24, T::Rgb565, T::Rgb555, T::Yuy2}) {
        const std::vector<uint8_t> row = ConvertRow(table.kernels.yuvRow[level][static_cast<int>(type)], type, y, u, v);
        // For Yuy2 this is EB 80, luma then chroma. Comparing single pixels works because U and V
        // are equal; with different values the second pixel of a pair would not match.
        const std::vector<uint8_t> first(row.begin(), row.begin() + BytesPerPixel(type));
        // Flat grey-white with neutral chroma: every pixel (and both bytes
        // of a YUY2 pixel pair) looks like the first.
        for (int x = 1; x < width; ++x)
          EXPECT_EQ(Hex(std::vector<uint8_t>(row.begin() + x * BytesPerPixel(type),
                                             row.begin() + (x + 1) * BytesPerPixel(type))),
                    Hex(first))
              << table.name << " level " << level << " type " << static_cast<int>(type) << " pixel " << x;
      }
}

INSTANTIATE_TEST_SUITE_P(Widths, RowWidths, testing::Values(9, 12, 16, 20, 33),
                         [](const testing::TestParamInfo<int>& i) { return "width" + std::to_string(i.param); });

// Two-row averages of rows 1, 2, 3 … and 2, 3, 4 …: the Mmx level settles
// each half on the odd neighbour, the others round half up.
TEST(PlaneRowAverages, MmxLevelRoundsHalfToOddAndTheOthersHalfUp) {
  // 1 and 2 average to 1.5, giving 1 to odd and 2 half up; 2 and 3 give 2.5, which is 3 either
  // way; 0 and 255 give 127.5, so 127 or 128. The pair 255, 255 fails if the sum is cut to eight
  // bits.
  const std::vector<uint8_t> a = {1, 2, 3, 4, 5, 6, 255, 0, 1, 2}, b = {2, 3, 4, 5, 6, 7, 255, 255, 2, 3};
  const std::vector<uint8_t> toOdd = {1, 3, 3, 5, 5, 7, 255, 127, 1, 3}, halfUp = {2, 3, 4, 5, 6, 7, 255, 128, 2, 3};
  for (const auto& table : KernelTablesOfThisMachine()) {
    // The loop runs one step past the levels: the extra entry stands for planeRowAvg2Unaligned,
    // which is not indexed by level. Entry 0 is the Mmx level.
    for (int entry = 0; entry <= kConverterCpuLevels; ++entry) {
      const bool unaligned = entry == kConverterCpuLevels;
      std::vector<uint8_t> dst(a.size(), 0xEE);
      const PlaneRowAvg2Args args{a.data(), b.data(), dst.data(), static_cast<int32_t>(a.size())};
      (unaligned ? table.kernels.planeRowAvg2Unaligned : table.kernels.planeRowAvg2[entry])(&args);
      EXPECT_EQ(Hex(dst), Hex(entry == 0 ? toOdd : halfUp)) << table.name << " entry " << entry;
    }
  }
}

TEST(YuvToRgbTables, ClipAndTermsGiveTheTableColours) {
  const YuvToRgbTables& t = BuildYuvToRgbTables();
  for (auto [x, clipped] : {std::pair{-512, 0}, {-1, 0}, {0, 0}, {255, 255}, {256, 255}, {1535, 255}})
    EXPECT_EQ(t.Clip(x), clipped) << x;
  // The terms are fixed point with 8 fraction bits. Clip is left out so that overshoot stays
  // visible, and >> has to round negative sums down, as an arithmetic shift does.
  auto colour = [&](int Y, int U, int V) {
    const int l = t.luma[Y];
    return std::tuple{(l + t.redFromV[V]) >> 8, (l - (t.greenFromV[V] + t.greenFromU[U])) >> 8,
                      (l + t.blueFromU[U]) >> 8};
  };
  EXPECT_EQ(colour(16, 128, 128), std::tuple(0, 0, 0));
  // Blue is 254 here but 255 in the kernels' studio_white case, one of the single-code differences
  // the next test allows.
  EXPECT_EQ(colour(235, 128, 128), std::tuple(254, 254, 254));
  // V at 255 pushes red to 300 and green to -6, which Clip would turn into 255 and 0. Blue takes
  // no term from V and stays at 97.
  EXPECT_EQ(colour(100, 128, 255), std::tuple(300, -6, 97));
}

// The 8-bit table coefficients and the kernels' 14-bit ones agree on most
// inputs and never differ by more than one code value.
TEST(YuvToRgbTables, AgreeWithTheKernelEquationsWithinOneCodeValue) {
  const YuvToRgbTables& t = BuildYuvToRgbTables();
  // 256 * 256 * 256 inputs of three channels make 50,331,648 comparisons, counted per channel and
  // not per colour.
  long long same = 0, total = 0;
  int worst = 0;
  for (int Y = 0; Y < 256; ++Y)
    for (int U = 0; U < 256; ++U)
      for (int V = 0; V < 256; ++V) {
        const int l = t.luma[Y];
        const int table[3] = {t.Clip((l + t.redFromV[V]) >> 8), t.Clip((l - (t.greenFromV[V] + t.greenFromU[U])) >> 8),
                              t.Clip((l + t.blueFromU[U]) >> 8)};
        const Rgb k = YuvToRgbPixel(Y, U, V);
        const int kernel[3] = {k.r, k.g, k.b};
        for (int c = 0; c < 3; ++c) {
          const int d = std::abs(table[c] - kernel[c]);
          worst = std::max(worst, d);
          same += d == 0;
          ++total;
        }
      }
  EXPECT_LE(worst, 1);
  const double agreement = static_cast<double>(same) / static_cast<double>(total);
  // The bound works both ways: agreement above 0.95 fails as well as agreement below 0.93, so a
  // change of coefficients or rounding can show here even while worst stays at 1.
  EXPECT_NEAR(agreement, 0.94, 0.01);
}

}  // namespace
