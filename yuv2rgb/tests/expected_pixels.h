/*
 * Gives the tests a slow reference for one pixel at a time. PackedSample finds the samples of
 * pixel x in a packed row, the test passes them through ConvertPixel, and PixelBytes lays the
 * colour out as the destination should hold it. ConvertPixel is the kernels' own arithmetic, so
 * these helpers check layout and packing, not the equations. The lists and names let a test loop
 * over the layouts and label its failures.
 */
#pragma once
// What the tests expect of a kernel, written from the layout descriptions
// pixel by pixel rather than group by group as the kernels read them.

#include <array>
#include <cstdint>
#include <vector>

#include "yuv2rgb/conversion_core.h"
#include "yuv2rgb/input_layouts.h"
#include "yuv2rgb/output_layouts.h"

namespace yuv2rgb_test {

using yuv2rgb::Output;
using yuv2rgb::Packed;
using yuv2rgb::Planar;

struct Yuv {
  uint8_t y, u, v;
};

// The samples of pixel x of a packed row.
inline Yuv PackedSample(Packed layout, const uint8_t* s, int x) {
  switch (layout) {
    case Packed::kYuy2: return {s[2 * x], s[4 * (x / 2) + 1], s[4 * (x / 2) + 3]};
    case Packed::kUyvy: return {s[2 * x + 1], s[4 * (x / 2)], s[4 * (x / 2) + 2]};
    case Packed::kYvyu: return {s[2 * x], s[4 * (x / 2) + 3], s[4 * (x / 2) + 1]};
    case Packed::kY41p: {
      static constexpr int kLuma[8] = {1, 3, 5, 7, 8, 9, 10, 11};
      const uint8_t* g = s + 12 * (x / 8);
      // Pixel 5 reads luma from byte 9 and, being in the second half, chroma from bytes 4 and 6.
      const int i = x % 8;
      return {g[kLuma[i]], g[i < 4 ? 0 : 4], g[i < 4 ? 2 : 6]};
    }
    case Packed::kY211: {
      const uint8_t* g = s + 4 * (x / 4);
      // Two neighbouring pixels share one luma byte, and all four share the chroma.
      return {g[x % 4 < 2 ? 0 : 2], g[1], g[3]};
    }
    case Packed::kXyuv32: return {s[4 * x + 1], s[4 * x + 2], s[4 * x + 3]};
    case Packed::kCljr: {
      const uint8_t* g = s + 4 * (x / 4);
      const uint32_t w = g[0] | uint32_t{g[1]} << 8 | uint32_t{g[2]} << 16 | uint32_t{g[3]} << 24;
      // Luma fields of 5 bits start at bit 12, so pixel 3 uses bits 27 to 31. The left shifts
      // leave the low bits zero, so luma reaches at most 248 and chroma 252.
      return {static_cast<uint8_t>(((w >> (12 + 5 * (x % 4))) & 31) << 3), static_cast<uint8_t>(((w >> 6) & 63) << 2),
              static_cast<uint8_t>((w & 63) << 2)};
    }
  }
  return {};
}

// The bytes of one output pixel.
inline std::vector<uint8_t> PixelBytes(Output out, yuv2rgb::Rgb c) {
  switch (out) {
    case Output::kRgb32: return {c.b, c.g, c.r, 0};
    case Output::kRgb24: return {c.b, c.g, c.r};
    case Output::kRgb565: {
      const int w = (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3;
      return {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)};
    }
    case Output::kRgb555: {
      // Grey 130 gives 16 in each field, the word 0x4210, stored as 0x10 then 0x42.
      const int w = (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3;
      return {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)};
    }
  }
  return {};
}

inline const char* PackedName(Packed p) {
  // Indexed by the enum's value, so the order must follow the enumerators.
  static const char* names[] = {"Yuy2", "Uyvy", "Yvyu", "Y41p", "Y211", "Xyuv32", "Cljr"};
  return names[static_cast<int>(p)];
}
inline const char* PlanarName(Planar p) {
  static const char* names[] = {"Yv12", "Yv12Interlaced", "Yvu9"};
  return names[static_cast<int>(p)];
}
inline const char* OutputName(Output o) {
  static const char* names[] = {"Rgb32", "Rgb24", "Rgb565", "Rgb555"};
  return names[static_cast<int>(o)];
}

inline constexpr std::array<Packed, 7> kPackedLayouts = {Packed::kYuy2, Packed::kUyvy,   Packed::kYvyu, Packed::kY41p,
                                                         Packed::kY211, Packed::kXyuv32, Packed::kCljr};
inline constexpr std::array<Planar, 3> kPlanarLayouts = {Planar::kYv12, Planar::kYv12Interlaced, Planar::kYvu9};
inline constexpr std::array<Output, 4> kOutputs = {Output::kRgb32, Output::kRgb24, Output::kRgb565, Output::kRgb555};

}  // namespace yuv2rgb_test
