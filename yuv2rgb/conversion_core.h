#pragma once
// The conversion every kernel shares: studio-range BT.601 YCbCr to 8-bit
// R, G, B in integer arithmetic, bit for bit what the SIMD versions give.

#include <algorithm>
#include <cstdint>

namespace yuv2rgb {

struct Rgb {
  uint8_t r, g, b;
};

// Sums are floored by an arithmetic shift and then saturated to 0..255.
constexpr Rgb ConvertPixel(uint8_t y, uint8_t u, uint8_t v) {
  const int32_t yy = int32_t{y} - 16, uu = int32_t{u} - 128, vv = int32_t{v} - 128;
  auto clamp = [](int32_t sum) { return static_cast<uint8_t>(std::clamp(sum >> 8, 0, 255)); };
  return {clamp(298 * yy + 409 * vv + 128), clamp(298 * yy - 208 * vv - 100 * uu + 128),
          clamp(298 * yy + 516 * uu + 128)};
}

}  // namespace yuv2rgb
