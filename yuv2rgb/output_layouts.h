#pragma once
// One output step per RGB layout: how a converted pixel is stored.

#include <cstdint>

#include "yuv2rgb/conversion_core.h"

namespace yuv2rgb {

enum class Output { kRgb32, kRgb24, kRgb565, kRgb555 };
inline constexpr int kOutputCount = 4;

template <Output>
struct OutputStep;

// B, G, R and a zero byte.
template <>
struct OutputStep<Output::kRgb32> {
  static constexpr int kBytes = 4;
  static void Put(uint8_t* d, Rgb c) { d[0] = c.b, d[1] = c.g, d[2] = c.r, d[3] = 0; }
};

// B, G, R, tightly packed.
template <>
struct OutputStep<Output::kRgb24> {
  static constexpr int kBytes = 3;
  static void Put(uint8_t* d, Rgb c) { d[0] = c.b, d[1] = c.g, d[2] = c.r; }
};

// Little-endian 16-bit words, truncated (no dithering).
template <>
struct OutputStep<Output::kRgb565> {
  static constexpr int kBytes = 2;
  static void Put(uint8_t* d, Rgb c) {
    const uint16_t w = static_cast<uint16_t>((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3);
    d[0] = static_cast<uint8_t>(w), d[1] = static_cast<uint8_t>(w >> 8);
  }
};

template <>
struct OutputStep<Output::kRgb555> {
  static constexpr int kBytes = 2;
  static void Put(uint8_t* d, Rgb c) {
    const uint16_t w = static_cast<uint16_t>((c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3);
    d[0] = static_cast<uint8_t>(w), d[1] = static_cast<uint8_t>(w >> 8);
  }
};

constexpr int BytesPerPixel(Output o) {
  return o == Output::kRgb32 ? 4 : o == Output::kRgb24 ? 3 : 2;
}

}  // namespace yuv2rgb
