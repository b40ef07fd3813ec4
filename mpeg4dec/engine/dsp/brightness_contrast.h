#pragma once
// Brightness and contrast of the output luma: copies a picture's luma into
// a packed buffer (rows of exactly `width` bytes) with the adjustment
// applied. Two formulas exist and members must keep theirs: the exact one
// in double precision, and the one in 1/64 steps the SIMD members use.

#include <cstddef>
#include <cstdint>

namespace mpeg4dec {

using AdjustBrightnessContrastFn = void (*)(uint8_t* dst, const uint8_t* src, ptrdiff_t srcStride, int32_t width,
                                            int32_t height, int32_t brightnessOffset, double contrastFactor);

// v = trunc(factor * (p + offset - 128) + 128), clamped to 0..255.
void AdjustBrightnessContrastScalar(uint8_t* dst, const uint8_t* src, ptrdiff_t srcStride, int32_t width,
                                    int32_t height, int32_t brightnessOffset, double contrastFactor);
// k = factor * 64 (0..255), o = offset (-128..127):
// v = (((p - 128 + o) * k) >> 6) + 128, clamped to 0..255.
void AdjustBrightnessContrastSteps(uint8_t* dst, const uint8_t* src, ptrdiff_t srcStride, int32_t width,
                                   int32_t height, int32_t brightnessOffset, double contrastFactor);
// The same on SSE2 (x86 only); results equal the plain member's.
void AdjustBrightnessContrastStepsSse2(uint8_t* dst, const uint8_t* src, ptrdiff_t srcStride, int32_t width,
                                       int32_t height, int32_t brightnessOffset, double contrastFactor);

}  // namespace mpeg4dec
