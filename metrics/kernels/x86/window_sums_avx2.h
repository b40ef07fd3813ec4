#pragma once
// AVX2 pieces of the window sums, shared by the files built with -mavx2
// that build window sums in registers (include only from those).

#include <immintrin.h>

#include <cstdint>

namespace window_avx2 {

template <typename T>
inline __m256i Load(const T* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
template <typename T>
inline void Store(T* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Eight columns of two rows as sample pairs: lane x holds a[x] in its low
// half and b[x] in its high half.
inline __m256i SamplePairs(const uint8_t* a, const uint8_t* b) {
  const __m128i va = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
  const __m128i vb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b));
  return _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(va, vb));
}

// col[x] + … + col[x + 3] for eight x.
template <typename T>
inline __m256i FourColumns(const T* col) {
  return _mm256_add_epi32(_mm256_add_epi32(Load(col), Load(col + 1)), _mm256_add_epi32(Load(col + 2), Load(col + 3)));
}

// The window sums of a row of columns, eight windows per step. A window is
// the four columns at its left plus the four at x + 4: the upper half of
// this step's four-column sums and the lower half of the next step's, which
// the next step reuses. A step at x reads col[x … x + 18]. The additions are
// exact integers, so their grouping does not matter.
class SlidingWindows {
 public:
  template <typename T>
  explicit SlidingWindows(const T* col) : col_(reinterpret_cast<const int32_t*>(col)), four_(FourColumns(col_)) {}

  // Call with x = 0, 8, 16, …
  __m256i Next(int x) {
    const __m256i next = FourColumns(col_ + x + 8);
    const __m256i sums = _mm256_add_epi32(four_, _mm256_permute2x128_si256(four_, next, 0x21));
    four_ = next;
    return sums;
  }

 private:
  const int32_t* col_;
  __m256i four_;
};

}  // namespace window_avx2
