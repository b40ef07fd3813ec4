// The 1/64-step brightness and contrast member on SSE2: sixteen samples per
// step in 16-bit lanes, with the same wrap of the product and the same
// arithmetic shift as the plain member.
#include <emmintrin.h>

#include <algorithm>

#include "mpeg4dec/engine/dsp/brightness_contrast.h"

namespace mpeg4dec {

void AdjustBrightnessContrastStepsSse2(uint8_t* dst, const uint8_t* src, ptrdiff_t srcStride, int32_t width,
                                       int32_t height, int32_t brightnessOffset, double contrastFactor) {
  if (height < 0) height = -height;
  if (width < 16) return AdjustBrightnessContrastSteps(dst, src, srcStride, width, height, brightnessOffset, contrastFactor);
  const double scaled = std::clamp(contrastFactor * 64, -1.0, 256.0);
  const int k = std::clamp(static_cast<int>(scaled), 0, 255);
  const int o = std::clamp(brightnessOffset, -128, 127);
  const __m128i zero = _mm_setzero_si128();
  const __m128i bias = _mm_set1_epi16(static_cast<int16_t>(o - 128));
  const __m128i factor = _mm_set1_epi16(static_cast<int16_t>(k));
  const __m128i mid = _mm_set1_epi16(128);
  auto adjust = [&](const uint8_t* s, uint8_t* d) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(p, zero), bias);
    __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(p, zero), bias);
    lo = _mm_add_epi16(_mm_srai_epi16(_mm_mullo_epi16(lo, factor), 6), mid);
    hi = _mm_add_epi16(_mm_srai_epi16(_mm_mullo_epi16(hi, factor), 6), mid);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
  };
  const size_t w = static_cast<size_t>(width);
  for (int32_t y = 0; y < height; ++y, src += srcStride, dst += w) {
    size_t x = 0;
    for (; x + 16 <= w; x += 16) adjust(src + x, dst + x);
    // The last sixteen again, overlapping: every width of 16 or more is whole.
    if (x < w) adjust(src + w - 16, dst + w - 16);
  }
}

}  // namespace mpeg4dec
