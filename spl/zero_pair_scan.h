#pragma once
// Search for two zero bytes in a row, with which every start code of the
// MPEG video and systems formats (00 00 01) and of H.263 (00 00 8x) begins.
// In coded data such pairs are rare, so the search runs over 32 bytes at a
// time where the processor has 16-byte vectors, and the format's test is
// made only where a pair is.

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace SPL {

// The first p in [from, end - 2] with p[0] == 0 and p[1] == 0, or end when
// there is none. Reads no byte outside [from, end).
inline const uint8_t* FindZeroPair(const uint8_t* from, const uint8_t* end) {
  const uint8_t* p = from;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  // Bytes p..p + 32 are read: a pair may start at the last of the 32.
  while (end - p >= 33) {
    const __m128i a0 = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), zero);
    const __m128i a1 = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), zero);
    const __m128i b0 = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)), zero);
    const __m128i b1 = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 17)), zero);
    const __m128i pairs0 = _mm_and_si128(a0, b0);
    const __m128i pairs1 = _mm_and_si128(a1, b1);
    if (_mm_movemask_epi8(_mm_or_si128(pairs0, pairs1)) != 0) {
      const uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(pairs0)) |
                            static_cast<uint32_t>(_mm_movemask_epi8(pairs1)) << 16;
      return p + __builtin_ctz(mask);
    }
    p += 32;
  }
#endif
  for (; end - p >= 2; ++p)
    if (p[0] == 0 && p[1] == 0) return p;
  return end;
}

}  // namespace SPL
