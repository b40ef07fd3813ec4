#pragma once
// Searches for the two bytes a start code or sync word begins with: two
// zero bytes for every start code of the MPEG video and systems formats
// (00 00 01) and of H.263 (00 00 8x), a two-byte sync word in either byte
// order for AC-3. In coded data such pairs are rare, so the search runs
// over 16 or 32 bytes at a time where the processor has 16-byte vectors,
// and the format's own test is made only where a pair is.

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

// The first p in [from, end - 2] with p[0], p[1] equal to a, b or to b, a
// (a sync word that may come byte-swapped), or end when there is none.
// Reads no byte outside [from, end).
inline const uint8_t* FindEitherOrderPair(const uint8_t* from, const uint8_t* end, uint8_t a, uint8_t b) {
  const uint8_t* p = from;
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(static_cast<char>(a));
  const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
  // Bytes p..p + 16 are read: a pair may start at the last of the 16.
  while (end - p >= 17) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const __m128i ab = _mm_and_si128(_mm_cmpeq_epi8(here, va), _mm_cmpeq_epi8(next, vb));
    const __m128i ba = _mm_and_si128(_mm_cmpeq_epi8(here, vb), _mm_cmpeq_epi8(next, va));
    const uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(ab, ba)));
    if (mask != 0) return p + __builtin_ctz(mask);
    p += 16;
  }
#endif
  for (; end - p >= 2; ++p)
    if ((p[0] == a && p[1] == b) || (p[0] == b && p[1] == a)) return p;
  return end;
}

}  // namespace SPL
