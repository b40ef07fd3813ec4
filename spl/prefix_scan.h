#pragma once
// Searches for the bytes a start code or sync word begins with: the
// prefix of every start code of the MPEG video and systems formats
// (00 00 01) and of H.263 (00 00 8x), a two-byte sync word in either byte
// order for AC-3. They are rare in coded data, so the searches test 16 to
// 63 positions at a time where the processor has 16- or 32-byte vectors.

#include <cstdint>
#include <type_traits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace SPL {

namespace prefix_scan {

// The forms of the zero-pair search. The widest one this processor has
// (lowered by VELORAN_CPU_MASK) is chosen once at start-up; every form
// returns the same position.
enum class Form : uint8_t { kPlain, kSse2, kAvx2 };
extern const Form kChosenForm;

template <class Test>
inline const uint8_t* ZeroPairsPlain(const uint8_t* p, const uint8_t* end, Test test) {
  for (; end - p >= 3; ++p)
    if (p[0] == 0 && p[1] == 0 && test(p)) return p;
  return end;
}

#if defined(__SSE2__)
// Bit k of the result set where byte k of the 16 at at is zero.
inline uint64_t ZeroBytes16(const uint8_t* at) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
}

// The same over `bytes` bytes at at (32 or 64).
template <int bytes>
inline uint64_t ZeroBytes(const uint8_t* at) {
  const uint64_t low = ZeroBytes16(at) | ZeroBytes16(at + 16) << 16;
  if constexpr (bytes == 32) return low;
  return low | ZeroBytes16(at + 32) << 32 | ZeroBytes16(at + 48) << 48;
}

// Two zero bytes in a row are rare in coded data: they are looked for 63
// or 31 positions at a time (the bits of zero bytes, each next to the next
// byte's), and test runs at each pair found.
template <class Test>
inline const uint8_t* ZeroPairsSse2(const uint8_t* p, const uint8_t* end, Test test) {
  // Positions at..at + bytes - 2 from the bits of bytes at..at + bytes - 1.
  auto step = [&](const uint8_t* at, auto bytes) -> const uint8_t* {
    const uint64_t zeros = ZeroBytes<decltype(bytes)::value>(at);
    for (uint64_t pairs = zeros & zeros >> 1; pairs != 0; pairs &= pairs - 1) {
      const uint8_t* q = at + __builtin_ctzll(pairs);
      if (test(q)) return q;
    }
    return nullptr;
  };
  // A step reads its bytes and test the byte after them: at least bytes + 1
  // from its start. The last positions are one more step ending at the end
  // (a bytewise rest would cost more: the searches also run over a transport
  // packet's payload at a time); the positions it tests again were passed
  // over already and are passed over again.
  auto steps = [&](auto bytes) -> const uint8_t* {
    constexpr int kBytes = decltype(bytes)::value;
    for (const uint8_t* const lastStep = end - (kBytes + 1); p <= lastStep; p += kBytes - 1)
      if (const uint8_t* q = step(p, bytes)) return q;
    if (end - p >= 3)
      if (const uint8_t* q = step(end - (kBytes + 1), bytes)) return q;
    return end;
  };
  if (end - p >= 65) return steps(std::integral_constant<int, 64>());
  if (end - p >= 33) return steps(std::integral_constant<int, 32>());
  return ZeroPairsPlain(p, end, test);
}

// The 64 bytes at at as two 32-byte vectors.
__attribute__((target("avx2"))) inline uint64_t ZeroBytes64Avx2(const uint8_t* at) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, zero))) |
         uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, zero)))} << 32;
}

// Positions at..at + 62 from the bits of bytes at..at + 63.
template <class Test>
__attribute__((target("avx2"))) inline const uint8_t* StepAvx2(const uint8_t* at, Test& test) {
  const uint64_t zeros = ZeroBytes64Avx2(at);
  for (uint64_t pairs = zeros & zeros >> 1; pairs != 0; pairs &= pairs - 1) {
    const uint8_t* q = at + __builtin_ctzll(pairs);
    if (test(q)) return q;
  }
  return nullptr;
}

// The 64-byte steps of ZeroPairsSse2 with half the loads and compares; at
// least 65 bytes from p. (Lambdas would not take the instruction set.)
template <class Test>
__attribute__((target("avx2"))) inline const uint8_t* ZeroPairsAvx2(const uint8_t* p, const uint8_t* end, Test test) {
  const uint8_t* const lastStep = end - 65;
  for (; p <= lastStep; p += 63)
    if (const uint8_t* q = StepAvx2(p, test)) return q;
  if (end - p >= 3)
    if (const uint8_t* q = StepAvx2(lastStep, test)) return q;
  return end;
}
#endif

}  // namespace prefix_scan

// The first q in [from, end - 3] with q[0] == 0, q[1] == 0 and test(q), or
// end when there is none. The search reads no byte outside [from, end);
// test may read q[2], and what more the caller knows to be there. Each
// position is tested in order, and may be tested again with the same
// result.
template <class Test>
inline const uint8_t* FindZeroPairWhere(const uint8_t* from, const uint8_t* end, Test test) {
#if defined(__SSE2__)
  if (prefix_scan::kChosenForm == prefix_scan::Form::kAvx2 && end - from >= 65)
    return prefix_scan::ZeroPairsAvx2(from, end, test);
  if (prefix_scan::kChosenForm != prefix_scan::Form::kPlain) return prefix_scan::ZeroPairsSse2(from, end, test);
#endif
  return prefix_scan::ZeroPairsPlain(from, end, test);
}

// The first p in [from, end - 3] with p[0] == 0, p[1] == 0 and
// (p[2] & mask) == value, or end when there is none. Reads no byte outside
// [from, end).
inline const uint8_t* FindStartCodePrefix(const uint8_t* from, const uint8_t* end, uint8_t mask, uint8_t value) {
  return FindZeroPairWhere(from, end, [mask, value](const uint8_t* q) { return (q[2] & mask) == value; });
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
