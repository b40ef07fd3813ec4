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
#include "tests/support/test_data.h"

namespace {

using colorconv_test::EngineJob;
using colorconv_test::OutputSize;
using colorconv_test::Planes420;
using T = ConverterOutputType;

struct Format {
  const char* name;
  T type;
  AVPixelFormat sws;
};

const Format kFormats[] = {
    {"uyvy", T::Uyvy, AV_PIX_FMT_UYVY422},     {"yuy2", T::Yuy2, AV_PIX_FMT_YUYV422},
    {"rgb32", T::Rgb32, AV_PIX_FMT_BGRA},      {"rgb24", T::Rgb24, AV_PIX_FMT_BGR24},
    {"rgb565", T::Rgb565, AV_PIX_FMT_RGB565LE}, {"rgb555", T::Rgb555, AV_PIX_FMT_RGB555LE},
};

std::vector<uint8_t> Swscale(const Planes420& p, AVPixelFormat format, int bytesPerPixel) {
  SwsContext* ctx = sws_getContext(p.width, p.height, AV_PIX_FMT_YUV420P, p.width, p.height, format, SWS_POINT,
                                   nullptr, nullptr, nullptr);
  EXPECT_NE(ctx, nullptr);
  std::vector<uint8_t> out(static_cast<size_t>(p.width) * p.height * bytesPerPixel);
  if (!ctx) return out;
  const uint8_t* src[4] = {p.y.data(), p.u.data(), p.v.data(), nullptr};
  const int srcStride[4] = {p.width, p.width / 2, p.width / 2, 0};
  uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
  const int dstStride[4] = {p.width * bytesPerPixel, 0, 0, 0};
  sws_scale(ctx, src, srcStride, 0, p.height, dst, dstStride);
  sws_freeContext(ctx);
  return out;
}

// The first pixel that breaks the bounds, as text; "" when none does.
std::string FirstDifference(T type, const uint8_t* ours, const uint8_t* theirs, size_t pixels) {
  auto field = [](int word, int shift, int bits) { return (word >> shift) & ((1 << bits) - 1); };
  for (size_t i = 0; i < pixels; ++i) {
    bool ok = true;
    switch (type) {
      case T::Uyvy:
      case T::Yuy2: ok = ours[2 * i] == theirs[2 * i] && ours[2 * i + 1] == theirs[2 * i + 1]; break;
      case T::Rgb32:
      case T::Rgb24: {
        const size_t bpp = type == T::Rgb32 ? 4 : 3;
        const uint8_t* a = ours + bpp * i;
        const uint8_t* b = theirs + bpp * i;
        ok = std::abs(a[0] - b[0]) <= 1 && std::abs(a[1] - b[1]) <= 2 && std::abs(a[2] - b[2]) <= 1 &&
             (bpp == 3 || a[3] == 0);
        break;
      }
      default: {
        const int a = ours[2 * i] | ours[2 * i + 1] << 8, b = theirs[2 * i] | theirs[2 * i + 1] << 8;
        const bool is565 = type == T::Rgb565;
        ok = std::abs(field(a, 0, 5) - field(b, 0, 5)) <= 1 &&
             std::abs(field(a, 5, is565 ? 6 : 5) - field(b, 5, is565 ? 6 : 5)) <= 1 &&
             std::abs(field(a, is565 ? 11 : 10, 5) - field(b, is565 ? 11 : 10, 5)) <= 1 && (is565 || !(a & 0x8000));
      }
    }
    if (!ok) return "pixel " + std::to_string(i);
  }
  return "";
}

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
  Planes420 p;
  p.width = 352, p.height = 288;
  const size_t luma = 352 * 288, chroma = luma / 4, picture = luma + 2 * chroma;
  ASSERT_EQ(file.size(), 2 * picture);
  const auto* start = file.data() + GetParam() * picture;
  p.y.assign(start, start + luma);
  p.u.assign(start + luma, start + luma + chroma);
  p.v.assign(start + luma + chroma, start + picture);
  CompareWithSwscale(p);
  ComparePlanar(p);
}

INSTANTIATE_TEST_SUITE_P(EsMpeg4, DecodedPictures, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& i) { return "picture" + std::to_string(i.param); });

}  // namespace
