/*
 * Adjusts a plane by working out the result for all 256 sample values first and then looking up
 * each pixel. Both public members build their map on the stack and pass it to ApplyMap, where a
 * null map means a plain copy.
 */
#include "mpeg4dec/engine/dsp/brightness_contrast.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace mpeg4dec {

namespace {

// Every member maps a sample through one table per call; neutral settings
// are a plain copy.
using SampleMap = std::array<uint8_t, 256>;

void ApplyMap(uint8_t* dst, const uint8_t* src, ptrdiff_t srcStride, int32_t width, int32_t height,
              const SampleMap* map) {
  // A negative height counts as its absolute value. Rows are still read in srcStride order, so the
  // picture is not flipped.
  if (height < 0) height = -height;
  if (width <= 0) return;
  const size_t w = static_cast<size_t>(width);
  for (int32_t y = 0; y < height; ++y, src += srcStride, dst += w) {
    if (!map) {
      std::memcpy(dst, src, w);
      continue;
    }
    for (size_t x = 0; x < w; ++x) dst[x] = (*map)[src[x]];
  }
}

}  // namespace

void AdjustBrightnessContrastScalar(uint8_t* dst, const uint8_t* src, ptrdiff_t srcStride, int32_t width,
                                    int32_t height, int32_t brightnessOffset, double contrastFactor) {
  if (brightnessOffset == 0 && contrastFactor == 1.0) return ApplyMap(dst, src, srcStride, width, height, nullptr);
  SampleMap map;
  for (int p = 0; p < 256; ++p) {
    const double v = contrastFactor * (p + brightnessOffset - 128) + 128;
    // The inner clamp keeps the double within int64_t range before the cast truncates it. Factor
    // 1.5 and offset 10 turn sample 200 into 1.5 * 82 + 128 = 251.
    map[static_cast<size_t>(p)] = static_cast<uint8_t>(std::clamp(static_cast<int64_t>(std::clamp(v, -1e9, 1e9)), int64_t{0}, int64_t{255}));
  }
  ApplyMap(dst, src, srcStride, width, height, &map);
}

void AdjustBrightnessContrastSteps(uint8_t* dst, const uint8_t* src, ptrdiff_t srcStride, int32_t width,
                                   int32_t height, int32_t brightnessOffset, double contrastFactor) {
  // Clamping as a double first keeps the int conversion in range. A factor of 4 gives 256 here and
  // ends as k = 255.
  const double scaled = std::clamp(contrastFactor * 64, -1.0, 256.0);
  const int k = std::clamp(static_cast<int>(scaled), 0, 255);
  const int o = std::clamp(brightnessOffset, -128, 127);
  // The test uses the truncated k, so a factor of 1.01 (64.64, cut to 64) also copies.
  if (k == 64 && o == 0) return ApplyMap(dst, src, srcStride, width, height, nullptr);
  SampleMap map;
  for (int p = 0; p < 256; ++p) {
    // 16-bit arithmetic, as the SIMD members compute it.
    const int16_t product = static_cast<int16_t>((p - 128 + o) * k);
    // With k = 96 and o = 10, sample 200 gives 82 * 96 = 7872, then 123 + 128 = 251.
    map[static_cast<size_t>(p)] = static_cast<uint8_t>(std::clamp((product >> 6) + 128, 0, 255));
  }
  ApplyMap(dst, src, srcStride, width, height, &map);
}

}  // namespace mpeg4dec
