#pragma once
// libswscale's unscaled conversion from yuv420p (nearest chroma, the same
// siting as ours, one thread) as the reference for the converter's packed
// and RGB rows, and the bounds within which ours must stay: packed 4:2:2
// byte-identical; 8-bit RGB within one in B and R and two in G, the 16-bit
// layouts within one in each field (libswscale rounds its own
// coefficients, ours truncate).

extern "C" {
#include <libswscale/swscale.h>
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "mpeg4dec/colorconv/color_convert_job.h"
#include "mpeg4dec/colorconv/kernels/yuv_to_rgb_pixel.h"
#include "mpeg4dec/colorconv/tests/engine_job.h"

namespace colorconv_test {

using T = ConverterOutputType;

struct Format {
  const char* name;
  T type;
  AVPixelFormat sws;
};

inline const Format kFormats[] = {
    {"uyvy", T::Uyvy, AV_PIX_FMT_UYVY422},     {"yuy2", T::Yuy2, AV_PIX_FMT_YUYV422},
    {"rgb32", T::Rgb32, AV_PIX_FMT_BGRA},      {"rgb24", T::Rgb24, AV_PIX_FMT_BGR24},
    {"rgb565", T::Rgb565, AV_PIX_FMT_RGB565LE}, {"rgb555", T::Rgb555, AV_PIX_FMT_RGB555LE},
};

inline std::vector<uint8_t> Swscale(const Planes420& p, AVPixelFormat format, int bytesPerPixel) {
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
inline std::string FirstDifference(T type, const uint8_t* ours, const uint8_t* theirs, size_t pixels) {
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

}  // namespace colorconv_test
