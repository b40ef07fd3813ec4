// SSE2 row difference sums.

#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>

#include "metrics/common/diff_kernels.h"

namespace {

// 16 pixels per step; a 32-bit lane gains at most 2·255² per step, so the
// lanes are widened to 64 bits every kChunk steps, long before they overflow.
constexpr size_t kChunk = 4096;

uint64_t SumSquaresSse2(const uint8_t* a, const uint8_t* b, size_t n) {
  const __m128i zero = _mm_setzero_si128();
  __m128i total = zero;  // two 64-bit lanes
  size_t i = 0;
  // i never passes n, so the unsigned n − i cannot wrap. A row shorter than 16 samples goes
  // straight to the scalar loop.
  while (n - i >= 16) {
    const size_t end = i + std::min((n - i) / 16, kChunk) * 16;
    __m128i acc = zero;  // four 32-bit lanes
    for (; i < end; i += 16) {
      const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
      const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
      // Samples are widened to 16 bits before subtracting because a difference spans −255 to 255,
      // which does not fit 8 bits.
      const __m128i dlo = _mm_sub_epi16(_mm_unpacklo_epi8(vb, zero), _mm_unpacklo_epi8(va, zero));
      const __m128i dhi = _mm_sub_epi16(_mm_unpackhi_epi8(vb, zero), _mm_unpackhi_epi8(va, zero));
      // madd squares the eight differences and adds neighbours in pairs, giving four 32-bit sums.
      // With the dhi line below, a lane gains up to 4·255² = 260100 per step, so a full chunk of
      // 4096 steps stays at or below 1065369600.
      acc = _mm_add_epi32(acc, _mm_madd_epi16(dlo, dlo));
      acc = _mm_add_epi32(acc, _mm_madd_epi16(dhi, dhi));
    }
    // Interleaving with zero extends the lanes to 64 bits without a sign, which is right because
    // sums of squares are not negative.
    total = _mm_add_epi64(total, _mm_unpacklo_epi32(acc, zero));
    total = _mm_add_epi64(total, _mm_unpackhi_epi32(acc, zero));
  }
  uint64_t s = static_cast<uint64_t>(_mm_cvtsi128_si64(total)) +
               static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(total, total)));
  for (; i < n; ++i) {
    const int d = int{b[i]} - int{a[i]};
    s += static_cast<uint64_t>(d * d);
  }
  return s;
}

uint64_t SumAbsSse2(const uint8_t* a, const uint8_t* b, size_t n) {
  __m128i total = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    // SAD gives one sum for each 8 bytes, already in a 64-bit lane.
    total = _mm_add_epi64(total, _mm_sad_epu8(va, vb));
  }
  uint64_t s = static_cast<uint64_t>(_mm_cvtsi128_si64(total)) +
               static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(total, total)));
  for (; i < n; ++i) s += static_cast<uint64_t>(std::abs(int{b[i]} - int{a[i]}));
  return s;
}

// Σ(b − a) = Σb − Σa, each plain sum taken with SAD against zero.
int64_t SumSignedSse2(const uint8_t* a, const uint8_t* b, size_t n) {
  const __m128i zero = _mm_setzero_si128();
  __m128i sa = zero, sb = zero;
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    sa = _mm_add_epi64(sa, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)), zero));
    sb = _mm_add_epi64(sb, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)), zero));
  }
  // The lanes are subtracted as 64-bit integers and may be negative; adding both as signed values
  // gives the total so far.
  const __m128i d = _mm_sub_epi64(sb, sa);
  int64_t s = _mm_cvtsi128_si64(d) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(d, d));
  // The last n mod 16 samples are added directly, each with its sign.
  for (; i < n; ++i) s += int{b[i]} - int{a[i]};
  return s;
}

}  // namespace

void InitDiffKernelsSse2(DiffKernels& k) {
  k.sumSquares = SumSquaresSse2;
  k.sumAbs = SumAbsSse2;
  k.sumSigned = SumSignedSse2;
}
