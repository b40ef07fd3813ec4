#pragma once
// The one colour stage every RGB row kernel shares: fixed-point BT.601
// (studio range) YUV to RGB, and the four pixel packings. Also the scalar
// pixel writers of all six packed outputs, which the plain kernels use for
// whole rows and the SIMD kernels for the head and tail of a row.

#include <algorithm>
#include <cstdint>

#include "mpeg4dec/colorconv/color_convert_job.h"

// The RGB layouts by their type codes.
enum class RgbFormat : int32_t {
  Rgb32 = 4,   // B, G, R, 0
  Rgb24 = 5,   // B, G, R
  Rgb565 = 6,  // word (R >> 3) << 11 | (G >> 2) << 5 | B >> 3
  Rgb555 = 7,  // word (R >> 3) << 10 | (G >> 3) << 5 | B >> 3
};

struct Rgb {
  uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// BT.601 studio-range factors rounded at the scale they are used with:
// 255/219 and the chroma factors ·255/224, over 2¹⁴ (blue over 2¹³, whose
// chroma factor would not fit 16 bits at 2¹⁴).
namespace yuv_coefficients {
inline constexpr int kLuma = 19077;       // 2¹⁴
inline constexpr int kLumaBlue = 9539;    // 2¹³
inline constexpr int kRedFromV = 26149;   // 2¹⁴
inline constexpr int kGreenFromU = 6419;  // 2¹⁴
inline constexpr int kGreenFromV = 13320; // 2¹⁴
inline constexpr int kBlueFromU = 16525;  // 2¹³
}  // namespace yuv_coefficients

constexpr uint8_t ClampToByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Truncating shifts, no rounding term: studio white (235, 128, 128) comes
// out as (254, 254, 255).
constexpr Rgb YuvToRgbPixel(int Y, int U, int V) {
  using namespace yuv_coefficients;
  const int y = Y - 16, u = U - 128, v = V - 128;
  return Rgb{ClampToByte((kLuma * y + kRedFromV * v) >> 14),
             ClampToByte((kLuma * y - kGreenFromU * u - kGreenFromV * v) >> 14),
             ClampToByte((kLumaBlue * y + kBlueFromU * u) >> 13)};
}

constexpr uint16_t Rgb565Word(Rgb c) { return static_cast<uint16_t>((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3); }
constexpr uint16_t Rgb555Word(Rgb c) { return static_cast<uint16_t>((c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3); }

inline void StoreWord(uint8_t* d, uint16_t w) {
  d[0] = static_cast<uint8_t>(w);
  d[1] = static_cast<uint8_t>(w >> 8);
}

inline void PackRgb32(uint8_t* d, Rgb c) { d[0] = c.b, d[1] = c.g, d[2] = c.r, d[3] = 0; }
inline void PackRgb24(uint8_t* d, Rgb c) { d[0] = c.b, d[1] = c.g, d[2] = c.r; }
inline void PackRgb565(uint8_t* d, Rgb c) { StoreWord(d, Rgb565Word(c)); }
inline void PackRgb555(uint8_t* d, Rgb c) { StoreWord(d, Rgb555Word(c)); }

// Bytes per output pixel of the packed and RGB types.
constexpr int BytesPerPixel(ConverterOutputType t) {
  switch (t) {
    case ConverterOutputType::Rgb32: return 4;
    case ConverterOutputType::Rgb24: return 3;
    default: return 2;
  }
}

// One output pixel at `d` from its own luma and the chroma of its pair. A
// packed 4:2:2 pixel carries the chroma byte of its position in the pair:
// U for the first pixel, V for the second.
template <ConverterOutputType T>
inline void WritePixel(uint8_t* d, uint8_t y, uint8_t u, uint8_t v, bool secondOfPair) {
  if constexpr (T == ConverterOutputType::Yuy2) {
    d[0] = y, d[1] = secondOfPair ? v : u;
  } else if constexpr (T == ConverterOutputType::Uyvy) {
    d[0] = secondOfPair ? v : u, d[1] = y;
  } else {
    const Rgb c = YuvToRgbPixel(y, u, v);
    if constexpr (T == ConverterOutputType::Rgb32) PackRgb32(d, c);
    else if constexpr (T == ConverterOutputType::Rgb24) PackRgb24(d, c);
    else if constexpr (T == ConverterOutputType::Rgb565) PackRgb565(d, c);
    else PackRgb555(d, c);
  }
}

// Pixel pairs [first, end) of one row: pixels 2k and 2k + 1 share chroma k.
template <ConverterOutputType T>
inline void WritePixelPairs(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst, int first, int end) {
  constexpr int bpp = BytesPerPixel(T);
  for (int k = first; k < end; ++k) {
    WritePixel<T>(dst + 2 * k * bpp, y[2 * k], u[k], v[k], false);
    WritePixel<T>(dst + (2 * k + 1) * bpp, y[2 * k + 1], u[k], v[k], true);
  }
}

// The last pixel of an odd width has no pair: it takes the row's last
// chroma sample and reads nothing beyond it. A row of one pixel has no
// chroma sample at all and is left alone.
template <ConverterOutputType T>
inline void WriteOddTail(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst, int width) {
  const int n = width >> 1;
  if ((width & 1) && n > 0) WritePixel<T>(dst + 2 * n * BytesPerPixel(T), y[2 * n], u[n - 1], v[n - 1], false);
}
