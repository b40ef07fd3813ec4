#pragma once
// Row loads and stores of 8 or 16 samples and the rounded byte average the
// SSE2 prediction kernels share.
#include <emmintrin.h>

#include <cstdint>

namespace mpeg4dec::sse2 {

inline __m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Rows of `Width` (8 or 16) samples.
template <int Width>
inline __m128i LoadRow(const uint8_t* p) {
  if constexpr (Width == 8) return Load8(p);
  else return Load16(p);
}
template <int Width>
inline void StoreRow(uint8_t* p, __m128i v) {
  if constexpr (Width == 8) _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
  else _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// (a + b + 1 - rc) >> 1 per byte, oddMask holding rc in every byte: the
// rounded-up average, less one where rc is 1 and the sum is odd.
inline __m128i Average(__m128i a, __m128i b, __m128i oddMask) {
  return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), oddMask));
}

}  // namespace mpeg4dec::sse2
