// Block add, average and clears on SSE2: bytes widened to 16-bit lanes,
// the residual added with saturation and packed back with unsigned
// saturation, which is the plain clamp to 0..255.
#include <emmintrin.h>

#include <cstring>

#include "mpeg4dec/engine/dsp/block_add.h"

namespace mpeg4dec {

namespace {

inline __m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Load16(const void* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store8(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }

// Eight samples of prediction plus residual, clamped, as the low 8 bytes.
inline __m128i AddEight(__m128i predBytes, const int16_t* residual) {
  const __m128i sum = _mm_adds_epi16(_mm_unpacklo_epi8(predBytes, _mm_setzero_si128()), Load16(residual));
  return _mm_packus_epi16(sum, sum);
}

void AddBlock8(uint8_t* dst, ptrdiff_t stride, const uint8_t* pred, const int16_t* residual) {
  for (int r = 0; r < 8; ++r) Store8(dst + r * stride, AddEight(Load8(pred + 8 * r), residual + 8 * r));
}

}  // namespace

void AddResidualMacroblockSse2(uint8_t* dstY, uint8_t* dstU, uint8_t* dstV, const uint8_t* predY,
                               const int16_t* residualY, const uint8_t* predU, const int16_t* residualU,
                               const uint8_t* predV, const int16_t* residualV, ptrdiff_t lumaStride,
                               ptrdiff_t chromaStride) {
  const __m128i zero = _mm_setzero_si128();
  for (int r = 0; r < 16; ++r) {
    const __m128i p = Load16(predY + 16 * r);
    const __m128i lo = _mm_adds_epi16(_mm_unpacklo_epi8(p, zero), Load16(residualY + 16 * r));
    const __m128i hi = _mm_adds_epi16(_mm_unpackhi_epi8(p, zero), Load16(residualY + 16 * r + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dstY + r * lumaStride), _mm_packus_epi16(lo, hi));
  }
  AddBlock8(dstU, chromaStride, predU, residualU);
  AddBlock8(dstV, chromaStride, predV, residualV);
}

void AverageBlock8x8Sse2(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* a, const uint8_t* b, ptrdiff_t predStride) {
  for (int r = 0; r < 8; ++r) Store8(dst + r * dstStride, _mm_avg_epu8(Load8(a + r * predStride), Load8(b + r * predStride)));
}

void AverageBlock16x16Sse2(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* a, const uint8_t* b, ptrdiff_t predStride) {
  for (int r = 0; r < 16; ++r)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + r * dstStride),
                     _mm_avg_epu8(Load16(a + r * predStride), Load16(b + r * predStride)));
}

void AverageAddBlock8x8Sse2(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* a, const uint8_t* b,
                            const int16_t* residual, ptrdiff_t stride) {
  for (int r = 0; r < 8; ++r)
    Store8(dst + r * dstStride, AddEight(_mm_avg_epu8(Load8(a + r * stride), Load8(b + r * stride)), residual + r * stride));
}

void AverageAddBlock16x16Sse2(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* a, const uint8_t* b,
                              const int16_t* residual, ptrdiff_t stride) {
  for (int q = 0; q < 4; ++q) {
    const ptrdiff_t d = (q >> 1) * 8 * dstStride + (q & 1) * 8, p = (q >> 1) * 8 * stride + (q & 1) * 8;
    AverageAddBlock8x8Sse2(dst + d, dstStride, a + p, b + p, residual + p, stride);
  }
}

void ClearCoefficientBlockSse2(int16_t* block, size_t bytes) {
  __m128i zero = _mm_setzero_si128();
  // Zero as a value the compiler does not see, so the loop stays these
  // stores rather than becoming a call of memset or a string store.
  asm("" : "+x"(zero));
  auto* p = reinterpret_cast<__m128i*>(block);
  if (bytes == 128) {
    // The engine's one size, unrolled.
    for (int i = 0; i < 8; ++i) _mm_storeu_si128(p + i, zero);
    return;
  }
  for (size_t i = 0; i < bytes / 16; ++i) _mm_storeu_si128(p + i, zero);
}

}  // namespace mpeg4dec
