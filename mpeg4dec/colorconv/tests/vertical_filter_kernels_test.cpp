// The vertical filters ahead of the colour stage (two-row average, four-tap
// field interpolation, six-tap chroma interpolation) on known values,
// through every kernel table and converter level of this machine. Each
// source row holds one value, so every pixel pair of the output row must
// come out as the case's bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "mpeg4dec/colorconv/kernels/row_kernels.h"
#include "mpeg4dec/colorconv/kernels/vertical_filters.h"
#include "mpeg4dec/colorconv/kernels/yuv_to_rgb_pixel.h"
#include "mpeg4dec/colorconv/tests/hex_text.h"
#include "mpeg4dec/colorconv/tests/kernel_tables.h"

namespace {

using colorconv_test::Hex;
using colorconv_test::KernelTablesOfThisMachine;
using T = ConverterOutputType;

// 20 pixel pairs: one full SSE2 step and a head of four pairs.
constexpr int kWidth = 40;

enum class Filter { Avg2, Interp4, Chroma6, PlaneInterp4 };

struct FilterCase {
  const char* name;
  Filter filter;
  T type;     // unused by PlaneInterp4
  int level;  // -1: every level gives these bytes
  std::vector<uint8_t> y, u, v;  // one value per source row, in the kernel's row order
  const Chroma6Weights* weights;
  std::vector<uint8_t> pair;  // the bytes of every pixel pair (PlaneInterp4: of every byte)
};

// Rows of kWidth bytes holding one value each.
std::vector<std::vector<uint8_t>> Rows(const std::vector<uint8_t>& values) {
  std::vector<std::vector<uint8_t>> rows;
  for (uint8_t x : values) rows.emplace_back(kWidth, x);
  return rows;
}

std::vector<const uint8_t*> Pointers(const std::vector<std::vector<uint8_t>>& rows) {
  std::vector<const uint8_t*> p;
  for (const auto& r : rows) p.push_back(r.data());
  return p;
}

std::vector<uint8_t> RunFilterCase(const ColorConvKernels& k, int level, const FilterCase& c) {
  const auto ys = Rows(c.y), us = Rows(c.u), vs = Rows(c.v);
  const auto y = Pointers(ys), u = Pointers(us), v = Pointers(vs);
  const int t = static_cast<int>(c.type);
  std::vector<uint8_t> dst(c.filter == Filter::PlaneInterp4 ? kWidth : kWidth * BytesPerPixel(c.type), 0xEE);
  switch (c.filter) {
    case Filter::Avg2: {
      const YuvRowAvg2Args a{y[0], y[1], u[0], u[1], v[0], v[1], dst.data(), kWidth};
      k.yuvRowAvg2[level][t](&a);
      break;
    }
    case Filter::Interp4: {
      const YuvRowInterp4Args a{{y[0], y[1], y[2], y[3]}, {u[0], u[1], u[2], u[3]}, {v[0], v[1], v[2], v[3]},
                                dst.data(), kWidth};
      k.yuvRowInterp4[level][t](&a);
      break;
    }
    case Filter::Chroma6: {
      const YuvRowChroma6Args a{{u[0], u[1], u[2], u[3], u[4], u[5]}, {v[0], v[1], v[2], v[3], v[4], v[5]}, y[0],
                                c.weights, dst.data(), kWidth};
      k.yuvRowChroma6[level][t](&a);
      break;
    }
    case Filter::PlaneInterp4: {
      const PlaneRowInterp4Args a{{y[0], y[1], y[2], y[3]}, dst.data(), kWidth};
      k.planeRowInterp4[level](&a);
      break;
    }
  }
  return dst;
}

const std::vector<uint8_t> kNeutral2 = {128, 128}, kNeutral4 = {128, 128, 128, 128};
const std::vector<uint8_t> kNeutral6 = {128, 128, 128, 128, 128, 128};

const FilterCase kCases[] = {
    // RGB rows: half to odd at the first level, half up above it.
    {"rgb_16_19_level0_grey1", Filter::Avg2, T::Rgb32, 0, {16, 19}, kNeutral2, kNeutral2, nullptr, {1, 1, 1, 0, 1, 1, 1, 0}},
    {"rgb_16_19_level1_grey2", Filter::Avg2, T::Rgb32, 1, {16, 19}, kNeutral2, kNeutral2, nullptr, {2, 2, 2, 0, 2, 2, 2, 0}},
    {"rgb_16_19_level2_grey2", Filter::Avg2, T::Rgb32, 2, {16, 19}, kNeutral2, kNeutral2, nullptr, {2, 2, 2, 0, 2, 2, 2, 0}},
    {"rgb_16_23_level0_grey3", Filter::Avg2, T::Rgb32, 0, {16, 23}, kNeutral2, kNeutral2, nullptr, {3, 3, 3, 0, 3, 3, 3, 0}},
    {"rgb_16_23_level1_grey4", Filter::Avg2, T::Rgb32, 1, {16, 23}, kNeutral2, kNeutral2, nullptr, {4, 4, 4, 0, 4, 4, 4, 0}},
    {"rgb_16_21_grey3_at_every_level", Filter::Avg2, T::Rgb32, -1, {16, 21}, kNeutral2, kNeutral2, nullptr, {3, 3, 3, 0, 3, 3, 3, 0}},
    {"rgb_235_16_level0_grey126", Filter::Avg2, T::Rgb32, 0, {235, 16}, kNeutral2, kNeutral2, nullptr,
     {0x7E, 0x7E, 0x7E, 0, 0x7E, 0x7E, 0x7E, 0}},
    {"rgb_235_16_level1_grey128", Filter::Avg2, T::Rgb32, 1, {235, 16}, kNeutral2, kNeutral2, nullptr,
     {0x80, 0x80, 0x80, 0, 0x80, 0x80, 0x80, 0}},
    {"rgb_235_16_level2_grey128", Filter::Avg2, T::Rgb32, 2, {235, 16}, kNeutral2, kNeutral2, nullptr,
     {0x80, 0x80, 0x80, 0, 0x80, 0x80, 0x80, 0}},
    {"rgb24_235_16_level0_grey126", Filter::Avg2, T::Rgb24, 0, {235, 16}, kNeutral2, kNeutral2, nullptr,
     {0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E}},
    // Packed rows: half to odd at the first and the top level, half up between.
    {"yuy2_1_2_level0_gives_1", Filter::Avg2, T::Yuy2, 0, {1, 2}, {1, 2}, {1, 2}, nullptr, {1, 1, 1, 1}},
    {"yuy2_1_2_level1_gives_2", Filter::Avg2, T::Yuy2, 1, {1, 2}, {1, 2}, {1, 2}, nullptr, {2, 2, 2, 2}},
    {"yuy2_1_2_level2_gives_1", Filter::Avg2, T::Yuy2, 2, {1, 2}, {1, 2}, {1, 2}, nullptr, {1, 1, 1, 1}},
    {"uyvy_1_2_level0_gives_1", Filter::Avg2, T::Uyvy, 0, {1, 2}, {3, 4}, {5, 6}, nullptr, {3, 1, 5, 1}},
    {"uyvy_1_2_level1_gives_2", Filter::Avg2, T::Uyvy, 1, {1, 2}, {3, 4}, {5, 6}, nullptr, {4, 2, 6, 2}},
    {"uyvy_1_2_level2_gives_1", Filter::Avg2, T::Uyvy, 2, {1, 2}, {3, 4}, {5, 6}, nullptr, {3, 1, 5, 1}},
    // Four-tap: truncating, negative sums stop at 0, large ones at 255.
    {"interp4_luma_16_235_235_16_is_white", Filter::Interp4, T::Rgb32, -1, {16, 235, 235, 16}, kNeutral4, kNeutral4,
     nullptr, {0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0}},
    {"interp4_four_rows_of_100_grey97", Filter::Interp4, T::Rgb32, -1, {100, 100, 100, 100}, kNeutral4, kNeutral4,
     nullptr, {0x61, 0x61, 0x61, 0, 0x61, 0x61, 0x61, 0}},
    {"interp4_yuy2_125_255_0", Filter::Interp4, T::Yuy2, -1, {16, 100, 110, 30}, {0, 255, 255, 0}, {255, 0, 0, 255},
     nullptr, {125, 255, 125, 0}},
    {"interp4_uyvy_22", Filter::Interp4, T::Uyvy, -1, {10, 20, 20, 10}, {10, 20, 20, 10}, kNeutral4, nullptr,
     {22, 22, 128, 22}},
    {"plane_interp4_16_100_110_30_gives_125", Filter::PlaneInterp4, T::Yv12, -1, {16, 100, 110, 30}, {}, {}, nullptr, {125}},
    {"plane_interp4_0_255_255_0_gives_255", Filter::PlaneInterp4, T::Yv12, -1, {0, 255, 255, 0}, {}, {}, nullptr, {255}},
    {"plane_interp4_255_0_0_255_gives_0", Filter::PlaneInterp4, T::Yv12, -1, {255, 0, 0, 255}, {}, {}, nullptr, {0}},
    {"plane_interp4_10_20_20_10_gives_22", Filter::PlaneInterp4, T::Yv12, -1, {10, 20, 20, 10}, {}, {}, nullptr, {22}},
    // Six-tap: six equal rows v give v + 1 (the rounding term 257), 255 stays 255.
    {"chroma6_frame_128_luma16_rgb_1_0_2", Filter::Chroma6, T::Rgb32, -1, {16}, kNeutral6, kNeutral6,
     &Chroma6WeightsFrame, {2, 0, 1, 0, 2, 0, 1, 0}},
    {"chroma6_field_a_128_luma16_rgb_1_0_2", Filter::Chroma6, T::Rgb32, -1, {16}, kNeutral6, kNeutral6,
     &Chroma6WeightsFieldA, {2, 0, 1, 0, 2, 0, 1, 0}},
    {"chroma6_field_b_128_luma16_rgb_1_0_2", Filter::Chroma6, T::Rgb565, -1, {16}, kNeutral6, kNeutral6,
     &Chroma6WeightsFieldB, {0, 0, 0, 0}},
    {"chroma6_254_gives_255_and_255_stays", Filter::Chroma6, T::Yuy2, -1, {50}, {254, 254, 254, 254, 254, 254},
     {255, 255, 255, 255, 255, 255}, &Chroma6WeightsFieldA, {50, 255, 50, 255}},
    {"chroma6_frame_negative_partial_sum_dropped", Filter::Chroma6, T::Yuy2, -1, {50}, {0, 255, 0, 0, 0, 0},
     {100, 100, 100, 200, 200, 200}, &Chroma6WeightsFrame, {50, 1, 50, 179}},
    {"chroma6_luma50_chroma16_yuy2", Filter::Chroma6, T::Yuy2, -1, {50}, {16, 16, 16, 16, 16, 16},
     {16, 16, 16, 16, 16, 16}, &Chroma6WeightsFieldB, {50, 17, 50, 17}},
    {"chroma6_luma50_chroma16_uyvy", Filter::Chroma6, T::Uyvy, -1, {50}, {16, 16, 16, 16, 16, 16},
     {16, 16, 16, 16, 16, 16}, &Chroma6WeightsFrame, {17, 50, 17, 50}},
};

class FilteredRowValues : public testing::TestWithParam<FilterCase> {};

TEST_P(FilteredRowValues, EveryPixelPairComesOutAsTheseBytes) {
  const FilterCase& c = GetParam();
  std::vector<uint8_t> expected;
  while (expected.size() < static_cast<size_t>(kWidth) * (c.filter == Filter::PlaneInterp4 ? 1 : BytesPerPixel(c.type)))
    expected.insert(expected.end(), c.pair.begin(), c.pair.end());
  for (const auto& table : KernelTablesOfThisMachine())
    for (int level = 0; level < kConverterCpuLevels; ++level) {
      if (c.level >= 0 && level != c.level) continue;
      EXPECT_EQ(Hex(RunFilterCase(table.kernels, level, c)), Hex(expected)) << table.name << " level " << level;
    }
}

INSTANTIATE_TEST_SUITE_P(Known, FilteredRowValues, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FilterCase>& i) { return std::string(i.param.name); });

// The six-tap filter against the exact weighted sum: it never comes out
// below it, and it goes above it only where a partial sum went negative.
TEST(Chroma6Filter, MatchesTheExactSumUnlessAPartialSumIsNegative) {
  for (const Chroma6Weights* w : {&Chroma6WeightsFrame, &Chroma6WeightsFieldA, &Chroma6WeightsFieldB})
    for (int a = 0; a < 256; a += 17)
      for (int b = 0; b < 256; b += 15) {
        const uint8_t x[6] = {static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(255 - a),
                              static_cast<uint8_t>(b), static_cast<uint8_t>(a), static_cast<uint8_t>(255 - b)};
        int p[6];
        for (int j = 0; j < 6; ++j) p[j] = w->taps[j][0] * x[j];
        const int first = p[0] - p[1] + p[2], second = p[3] - p[4] + p[5];
        const int exact = std::min(255, std::max(0, first + second + 257) >> 8);
        const int got = Chroma6(x, *w);
        if (first >= 0 && second >= 0) EXPECT_EQ(got, exact) << a << " " << b;
        else EXPECT_GE(got, exact) << a << " " << b;
      }
}

}  // namespace
