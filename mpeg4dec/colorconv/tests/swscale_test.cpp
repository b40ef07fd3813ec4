// The converter against libswscale's unscaled conversions from yuv420p
// (nearest chroma, the same siting as ours, one thread), on a picture that
// holds every (Y, U, V) and on two decoded pictures of a real stream, at
// every converter level, top-down and bottom-up. Packed 4:2:2 must be
// byte-identical; 8-bit RGB may differ by one in B and R and two in G, the
// 16-bit layouts by one in each field: libswscale rounds its own
// coefficients, ours truncate.

extern "C" {
#include <libswscale/swscale.h>
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mpeg4dec/colorconv/color_converter.h"
#include "mpeg4dec/colorconv/tests/engine_job.h"
#include "mpeg4dec/colorconv/tests/swscale_reference.h"
#include "tests/support/test_data.h"

namespace {

using colorconv_test::EngineJob;
using colorconv_test::OutputSize;
using colorconv_test::Planes420;
using colorconv_test::FirstDifference;
using colorconv_test::Format;
using colorconv_test::kFormats;
using colorconv_test::Swscale;
using T = ConverterOutputType;

void CompareWithSwscale(const Planes420& p) {
  for (const Format& f : kFormats) {
    const int bpp = BytesPerPixel(f.type);
    const std::vector<uint8_t> theirs = Swscale(p, f.sws, bpp);
    const size_t rowBytes = static_cast<size_t>(p.width) * bpp;
    // The bounds are checked on one conversion; every other level and
    // direction must give the same rows byte for byte.
    std::vector<uint8_t> first;
    for (int level = 0; level < kConverterCpuLevels; ++level)
      for (bool bottomUp : {false, true}) {
        ColorConverter converter;
        ASSERT_TRUE(converter.Configure(ChromaLayout::Chroma420, f.type, static_cast<ConverterCpuLevel>(level)));
        std::vector<uint8_t> ours(OutputSize(f.type, p.width, p.height), 0x5A);
        converter.Convert(EngineJob(p, f.type, ours.data(), bottomUp));
        for (int row = 0; row < p.height; ++row) {
          const uint8_t* mine = ours.data() + (bottomUp ? p.height - 1 - row : row) * rowBytes;
          const std::string failure =
              first.empty() ? FirstDifference(f.type, mine, theirs.data() + row * rowBytes, p.width)
              : std::memcmp(mine, first.data() + row * rowBytes, rowBytes) ? std::string("differs from level 0")
                                                                           : std::string();
          ASSERT_EQ(failure, "") << f.name << " level " << level << (bottomUp ? " bottom-up" : " top-down") << " row "
                                 << row;
        }
        if (first.empty()) first = std::move(ours);
      }
  }
}

// Planar outputs are the input planes, in the output's plane order.
void ComparePlanar(const Planes420& p) {
  for (T type : {T::Yv12, T::I420})
    for (int level = 0; level < kConverterCpuLevels; ++level) {
      ColorConverter converter;
      ASSERT_TRUE(converter.Configure(ChromaLayout::Chroma420, type, static_cast<ConverterCpuLevel>(level)));
      std::vector<uint8_t> ours(OutputSize(type, p.width, p.height), 0x5A);
      converter.Convert(EngineJob(p, type, ours.data(), false));
      std::vector<uint8_t> expected = p.y;
      const auto& second = type == T::Yv12 ? p.v : p.u;
      const auto& third = type == T::Yv12 ? p.u : p.v;
      expected.insert(expected.end(), second.begin(), second.end());
      expected.insert(expected.end(), third.begin(), third.end());
      ASSERT_TRUE(ours == expected) << (type == T::Yv12 ? "yv12" : "i420") << " level " << level;
    }
}

// 4096 × 4096 with every (Y, U, V) once: chroma sample k carries
// (U, V) = (k >> 14, (k >> 6) & 255) and serves four pixels whose luma
// values are 4 (k & 63) … 4 (k & 63) + 3.
Planes420 EveryYuvCombination() {
  Planes420 p;
  p.width = p.height = 4096;
  const int cw = p.width / 2;
  p.y.resize(static_cast<size_t>(p.width) * p.height);
  p.u.resize(static_cast<size_t>(cw) * cw);
  p.v.resize(p.u.size());
  for (int cy = 0; cy < cw; ++cy)
    for (int cx = 0; cx < cw; ++cx) {
      const uint32_t k = static_cast<uint32_t>(cy) * cw + cx;
      p.u[k] = static_cast<uint8_t>(k >> 14);
      p.v[k] = static_cast<uint8_t>(k >> 6);
      const uint8_t base = static_cast<uint8_t>(4 * (k & 63));
      for (int j = 0; j < 4; ++j)
        p.y[static_cast<size_t>(2 * cy + j / 2) * p.width + 2 * cx + j % 2] = static_cast<uint8_t>(base + j);
    }
  return p;
}

TEST(ColorConverterAgainstSwscale, EveryYuvCombinationStaysWithinTheRoundingBounds) {
  const Planes420 p = EveryYuvCombination();
  CompareWithSwscale(p);
  ComparePlanar(p);
}

class DecodedPictures : public testing::TestWithParam<int> {};

TEST_P(DecodedPictures, StayWithinTheRoundingBounds) {
  const std::vector<uint8_t> file = test_support::ReadTestData("colorconv/es_mpeg4_2pics.yuv");
  ASSERT_EQ(file.size(), 2 * 352 * 288 * 3 / 2);
  const Planes420 p = colorconv_test::PictureOfRawFile(file, 352, 288, GetParam());
  CompareWithSwscale(p);
  ComparePlanar(p);
}

INSTANTIATE_TEST_SUITE_P(EsMpeg4, DecodedPictures, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& i) { return "picture" + std::to_string(i.param); });

}  // namespace
