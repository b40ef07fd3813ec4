#pragma once
// Searches for the bytes a start code or sync word begins with: the
// prefix of every start code of the MPEG video and systems formats
// (00 00 01) and of H.263 (00 00 8x), a two-byte sync word in either byte
// order for AC-3. They are rare in coded data, so the search tests 16 or 32
// positions at a time where the processor has 16-byte vectors.

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace SPL {

// The first p in [from, end - 3] with p[0] == 0, p[1] == 0 and
// (p[2] & mask) == value, or end when there is none. Reads no byte outside
// [from, end).
inline const uint8_t* FindStartCodePrefix(const uint8_t* from, const uint8_t* end, uint8_t mask, uint8_t value) {
  const uint8_t* p = from;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  // Two zero bytes in a row are looked for 32 positions at a time (the
  // third byte's test would cost as much again, and pairs are rare); the
  // third byte is tested at each pair found. Bytes p..p + 33 are read.
  auto step = [&](const uint8_t* at) -> const uint8_t* {
    const __m128i a0 = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), zero);
    const __m128i a1 = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16)), zero);
    const __m128i b0 = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1)), zero);
    const __m128i b1 = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 17)), zero);
    const __m128i pairs0 = _mm_and_si128(a0, b0);
    const __m128i pairs1 = _mm_and_si128(a1, b1);
    if (_mm_movemask_epi8(_mm_or_si128(pairs0, pairs1)) != 0) {
      uint32_t pairs = static_cast<uint32_t>(_mm_movemask_epi8(pairs0)) |
                       static_cast<uint32_t>(_mm_movemask_epi8(pairs1)) << 16;
      for (; pairs != 0; pairs &= pairs - 1) {
        const uint8_t* q = at + __builtin_ctz(pairs);
        if ((q[2] & mask) == value) return q;
      }
    }
    return nullptr;
  };
  if (end - p >= 34) {
    for (; end - p >= 34; p += 32)
      if (const uint8_t* q = step(p)) return q;
    // The last positions as one more step ending at the end: the searches
    // run over a transport packet's payload at a time, where a bytewise
    // rest would cost more than the vector steps. The positions it tests
    // again were passed over already and are passed over again.
    if (end - p >= 3)
      if (const uint8_t* q = step(end - 34)) return q;
    return end;
  }
#endif
  for (; end - p >= 3; ++p)
    if (p[0] == 0 && p[1] == 0 && (p[2] & mask) == value) return p;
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
  // Bytes at..at + 16 are read: a pair may start at the last of the 16.
  auto step = [&](const uint8_t* at) -> const uint8_t* {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
    const __m128i ab = _mm_and_si128(_mm_cmpeq_epi8(here, va), _mm_cmpeq_epi8(next, vb));
    const __m128i ba = _mm_and_si128(_mm_cmpeq_epi8(here, vb), _mm_cmpeq_epi8(next, va));
    const uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(ab, ba)));
    return mask != 0 ? at + __builtin_ctz(mask) : nullptr;
  };
  if (end - p >= 17) {
    for (; end - p >= 17; p += 16)
      if (const uint8_t* q = step(p)) return q;
    // The last positions as one step ending at the end (those it tests
    // again held no pair).
    if (end - p >= 2)
      if (const uint8_t* q = step(end - 17)) return q;
    return end;
  }
#endif
  for (; end - p >= 2; ++p)
    if ((p[0] == a && p[1] == b) || (p[0] == b && p[1] == a)) return p;
  return end;
}

}  // namespace SPL
