#pragma once
// Whether two zero bytes follow each other anywhere in some bytes, not
// where. Every start code begins with them and coded data seldom holds them
// (not one transport packet's payload in a hundred): a payload without them
// is told by a few vector operations per 32 positions, fewer than the search
// for a start code's position takes.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "spl/prefix_scan.h"

namespace SPL {

namespace zero_pair_presence {

#if defined(__SSE2__)
// Per position at..at + 31, the byte there or'ed with the next: zero where
// a pair begins. Reads at..at + 32.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i PairsOrAvx2(const uint8_t* at) {
  return _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)),
                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1)));
}

// At least 33 bytes. The smallest or of each position, two steps of 32
// positions at a time; the last 32 positions are one more step ending at the
// end, overlapping the ones before. In line in the callers that have the
// instruction set (HasZeroPair calls it).
[[gnu::always_inline]] __attribute__((target("avx2"))) inline bool AnyAvx2(const uint8_t* from, const uint8_t* end) {
  const uint8_t* const lastStep = end - 33;
  __m256i least = PairsOrAvx2(lastStep);
  const uint8_t* p = from;
  for (; p + 32 < lastStep; p += 64)
    least = _mm256_min_epu8(least, _mm256_min_epu8(PairsOrAvx2(p), PairsOrAvx2(p + 32)));
  if (p < lastStep) least = _mm256_min_epu8(least, PairsOrAvx2(p));
  const __m256i zeros = _mm256_cmpeq_epi8(least, _mm256_setzero_si256());
  return _mm256_testz_si256(zeros, zeros) == 0;
}
// AnyAvx2 for callers without the instruction set.
__attribute__((target("avx2"))) bool AnyAvx2Call(const uint8_t* from, const uint8_t* end);

// AnyAvx2 over a count of bytes known when compiling (at least 33): its
// steps laid out in a row, with no loop or length to test.
template <size_t kBytes>
[[gnu::noinline]] __attribute__((target("avx2"))) bool AnyAvx2Fixed(const uint8_t* from) {
  static_assert(kBytes >= 33);
  constexpr size_t kLastStep = kBytes - 33;
  __m256i least = PairsOrAvx2(from + kLastStep);
#pragma GCC unroll 16
  for (size_t at = 0; at < kLastStep; at += 32) least = _mm256_min_epu8(least, PairsOrAvx2(from + at));
  const __m256i zeros = _mm256_cmpeq_epi8(least, _mm256_setzero_si256());
  return _mm256_testz_si256(zeros, zeros) == 0;
}
#endif

// Any form: the position search, which stops a position short of the last
// pair.
inline bool AnySearched(const uint8_t* from, const uint8_t* end) {
  if (end - from < 2) return false;
  return FindZeroPairWhere(from, end, [](const uint8_t*) { return true; }) != end || (end[-2] == 0 && end[-1] == 0);
}

}  // namespace zero_pair_presence

// Bit 7 of each byte of v set where that byte is zero (byte 0 lowest).
constexpr uint64_t ZeroBytes(uint64_t v) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  return ~(((v & kLow7) + kLow7) | v) & ~kLow7;
}

// Whether two zero bytes follow each other among the eight at eight and the
// byte next after them (a finder's held tail and the first byte of the
// buffer that follows it). Reads the eight bytes only.
inline bool HasZeroPairInEightThen(const uint8_t* eight, uint8_t next) {
  uint64_t v = 0;
  std::memcpy(&v, eight, sizeof v);
  const uint64_t zeros = ZeroBytes(v);
  return (zeros & zeros >> 8) != 0 || (zeros >> 63 != 0 && next == 0);
}

// Whether p[0] and p[1] are both zero for some p in [from, end - 2]. Reads
// no byte outside [from, end).
inline bool HasZeroPair(const uint8_t* from, const uint8_t* end) {
#if defined(__SSE2__)
  if (prefix_scan::kChosenForm == prefix_scan::Form::kAvx2 && end - from >= 33)
    return zero_pair_presence::AnyAvx2Call(from, end);
#endif
  return zero_pair_presence::AnySearched(from, end);
}

// HasZeroPair over the kBytes bytes at from (a transport packet's payload:
// one test per packet of a quiet run).
template <size_t kBytes>
inline bool HasZeroPairIn(const uint8_t* from) {
#if defined(__SSE2__)
  if constexpr (kBytes >= 33)
    if (prefix_scan::kChosenForm == prefix_scan::Form::kAvx2) return zero_pair_presence::AnyAvx2Fixed<kBytes>(from);
#endif
  return zero_pair_presence::AnySearched(from, from + kBytes);
}

}  // namespace SPL
