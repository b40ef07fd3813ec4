// AVX2 row difference sums (this file alone is built with -mavx2).

#include <immintrin.h>

#include <algorithm>
#include <cstdlib>

#include "metrics/common/diff_kernels.h"

namespace {

// Each step adds two madd results to a 32-bit lane, at most 4·255² = 260100, so 2048 steps reach
// no more than 532684800 and cannot overflow it.
constexpr size_t kChunk = 2048;  // 32-pixel steps before the 32-bit lanes are widened

// Folds the upper 128-bit half onto the lower one, then adds the two 64-bit lanes that remain.
uint64_t Sum64(__m256i v) {
  const __m128i s = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  return static_cast<uint64_t>(_mm_cvtsi128_si64(s)) + static_cast<uint64_t>(_mm_extract_epi64(s, 1));
}

uint64_t SumSquaresAvx2(const uint8_t* a, const uint8_t* b, size_t n) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i total = zero;
  size_t i = 0;
  while (n - i >= 32) {
    // Ends after whole 32-pixel steps: n = 100 gives 3 steps up to 96 and leaves 4 samples for the
    // scalar loop.
    const size_t end = i + std::min((n - i) / 32, kChunk) * 32;
    __m256i acc = zero;
    for (; i < end; i += 32) {
      const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
      const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
      // Unpacking works within each 128-bit half, so pixels leave their row order; a and b are
      // shuffled alike, and the sum does not depend on order.
      const __m256i dlo = _mm256_sub_epi16(_mm256_unpacklo_epi8(vb, zero), _mm256_unpacklo_epi8(va, zero));
      const __m256i dhi = _mm256_sub_epi16(_mm256_unpackhi_epi8(vb, zero), _mm256_unpackhi_epi8(va, zero));
      acc = _mm256_add_epi32(acc, _mm256_madd_epi16(dlo, dlo));
      acc = _mm256_add_epi32(acc, _mm256_madd_epi16(dhi, dhi));
    }
    total = _mm256_add_epi64(total, _mm256_unpacklo_epi32(acc, zero));
    total = _mm256_add_epi64(total, _mm256_unpackhi_epi32(acc, zero));
  }
  uint64_t s = Sum64(total);
  for (; i < n; ++i) {
    const int d = int{b[i]} - int{a[i]};
    s += static_cast<uint64_t>(d * d);
  }
  return s;
}

uint64_t SumAbsAvx2(const uint8_t* a, const uint8_t* b, size_t n) {
  __m256i total = _mm256_setzero_si256();
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    // SAD already delivers 64-bit lanes, each gaining at most 8·255 = 2040 per step, so no
    // chunking is needed here.
    total = _mm256_add_epi64(total, _mm256_sad_epu8(va, vb));
  }
  uint64_t s = Sum64(total);
  for (; i < n; ++i) s += static_cast<uint64_t>(std::abs(int{b[i]} - int{a[i]}));
  return s;
}

int64_t SumSignedAvx2(const uint8_t* a, const uint8_t* b, size_t n) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i sa = zero, sb = zero;
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    sa = _mm256_add_epi64(sa, _mm256_sad_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i)), zero));
    sb = _mm256_add_epi64(sb, _mm256_sad_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i)), zero));
  }
  // When Σa is the larger, the unsigned subtraction wraps and the cast brings back the negative
  // value: Σb = 7 and Σa = 10 give −3.
  int64_t s = static_cast<int64_t>(Sum64(sb) - Sum64(sa));
  for (; i < n; ++i) s += int{b[i]} - int{a[i]};
  return s;
}

}  // namespace

void InitDiffKernelsAvx2(DiffKernels& k) {
  k.sumSquares = SumSquaresAvx2;
  k.sumAbs = SumAbsAvx2;
  k.sumSigned = SumSignedAvx2;
}
