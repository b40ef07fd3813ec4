// The SSIM row loop for AVX2, eight windows per step (this file alone is
// built with -mavx2). The window sums are built in registers from the column
// sums; the float operations are the plain loop's in the same order, without
// FMA, so every lane rounds as the plain code does.

#include <immintrin.h>

#include <cstring>

#include "metrics/kernels/window_sums.h"
#include "metrics/kernels/x86/window_sums_avx2.h"
#include "metrics/ssim/ssim_row_kernels.h"
#include "metrics/ssim/ssim_window.h"

namespace {

using window_avx2::SlidingWindows;

// The last step of a row starts at most at the last window, n − 1 = width − 8,
// and reads up to column x + 18.
static_assert(ColumnSumRows::kPadding >= 11);

// The window sums of eight windows. Σa and Σb are below 2¹⁵, so madd forms
// their products exactly: the pair (Σa, Σb) with itself gives Σa² + Σb²,
// with (Σb, 0) it gives Σa·Σb.
struct EightWindows {
  __m256i pairs, high, squares, products;

  EightWindows(__m256i sumPairs, __m256i sumSquares, __m256i sumProducts)
      : pairs(sumPairs), high(_mm256_srli_epi32(sumPairs, 16)), squares(sumSquares), products(sumProducts) {}
  __m256i Brighter() const { return _mm256_max_epi32(_mm256_and_si256(pairs, _mm256_set1_epi32(0xFFFF)), high); }
};

// SsimFromSums on eight windows.
__m256 SsimOf(const EightWindows& s) {
  const __m256i sasb = _mm256_madd_epi16(s.pairs, s.high);
  const __m256i sa2sb2 = _mm256_madd_epi16(s.pairs, s.pairs);
  const __m256i twiceCovariance = _mm256_slli_epi32(_mm256_sub_epi32(_mm256_slli_epi32(s.products, 6), sasb), 1);
  const __m256i variances = _mm256_sub_epi32(_mm256_slli_epi32(s.squares, 6), sa2sb2);
  const __m256 c1 = _mm256_set1_ps(kSsimC1), c2 = _mm256_set1_ps(kSsimC2);
  const __m256 num = _mm256_mul_ps(_mm256_add_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(sasb, sasb)), c1),
                                   _mm256_add_ps(_mm256_cvtepi32_ps(twiceCovariance), c2));
  const __m256 den = _mm256_mul_ps(_mm256_add_ps(_mm256_cvtepi32_ps(sa2sb2), c1),
                                   _mm256_add_ps(_mm256_cvtepi32_ps(variances), c2));
  return _mm256_div_ps(num, den);
}

// SsimWeight: max_ps(0, x) and min_ps(1, x) pick as std::max(x, 0) and
// std::min(x, 1) do.
__m256 WeightOf(__m256 luminance) {
  const __m256 w = _mm256_mul_ps(_mm256_sub_ps(luminance, _mm256_set1_ps(40.0f)), _mm256_set1_ps(0.1f));
  return _mm256_min_ps(_mm256_set1_ps(1.0f), _mm256_max_ps(_mm256_setzero_ps(), w));
}

// Lanes [0, count) set.
__m256i FirstLanes(int count) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// The column sums of a row, read eight windows at a time. The last step
// reads into the column padding; its lanes past the row are dropped.
class WindowsAcross {
 public:
  explicit WindowsAcross(const ColumnSumRows& c)
      : pairs_(c.Pairs()), squares_(c.SumOfSquares()), products_(c.Products()) {}
  // Call with x = 0, 8, 16, …
  EightWindows Next(int x) { return EightWindows(pairs_.Next(x), squares_.Next(x), products_.Next(x)); }

 private:
  SlidingWindows pairs_, squares_, products_;
};

// The eight partial sums of a row, lane j for the windows x ≡ j (mod 8).
struct Lanes {
  __m256 weighted = _mm256_setzero_ps();
  __m256 weight = _mm256_setzero_ps();

  void Add(__m256 w, __m256 ssim) {
    weighted = _mm256_add_ps(weighted, _mm256_mul_ps(w, ssim));
    weight = _mm256_add_ps(weight, w);
  }
  // The last step of a row: lanes past it add +0.0, which leaves a partial
  // sum as it is (none is ever −0.0).
  void AddFirst(__m256 w, __m256 ssim, int count) {
    const __m256 keep = _mm256_castsi256_ps(FirstLanes(count));
    weighted = _mm256_add_ps(weighted, _mm256_and_ps(_mm256_mul_ps(w, ssim), keep));
    weight = _mm256_add_ps(weight, _mm256_and_ps(w, keep));
  }
  void AddTo(SsimRowTotals& totals) const {
    alignas(32) float a[8], b[8];
    _mm256_store_ps(a, weighted);
    _mm256_store_ps(b, weight);
    for (int j = 0; j < 8; ++j) {
      totals.weighted += a[j];
      totals.weight += b[j];
    }
  }
};

// Entries of 2·max for the even windows of a step (lanes 0, 2, 4 and 6),
// of the first `count` windows.
void StoreEvenWindows(int16_t* mapRow, __m256i brighter, int count) {
  const __m256i even = _mm256_permutevar8x32_epi32(_mm256_add_epi32(brighter, brighter),
                                                   _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
  const __m128i entries = _mm_packs_epi32(_mm256_castsi256_si128(even), _mm256_castsi256_si128(even));
  if (count >= 8) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(mapRow), entries);
  } else {
    alignas(16) int16_t first[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(first), entries);
    std::memcpy(mapRow, first, sizeof(int16_t) * static_cast<size_t>((count + 1) / 2));
  }
}

void LumaRowAvx2(const ColumnSumRows& columns, int16_t* mapRow, SsimRowTotals& totals) {
  const int n = columns.Windows();
  const __m256 inv64 = _mm256_set1_ps(1.0f / 64.0f);
  WindowsAcross row(columns);
  Lanes lanes;
  for (int x = 0; x < n; x += 8) {
    const EightWindows s = row.Next(x);
    const __m256i brighter = s.Brighter();
    const __m256 w = WeightOf(_mm256_mul_ps(_mm256_cvtepi32_ps(brighter), inv64));
    const int count = n - x;
    if (count >= 8)
      lanes.Add(w, SsimOf(s));
    else
      lanes.AddFirst(w, SsimOf(s), count);
    if (mapRow) StoreEvenWindows(mapRow + x / 2, brighter, count);
  }
  lanes.AddTo(totals);
}

void ChromaRowAvx2(const ColumnSumRows& columns, const int32_t* lumIn, SsimRowTotals& totals) {
  const int n = columns.Windows();
  const __m256 inv512 = _mm256_set1_ps(1.0f / 512.0f);
  WindowsAcross row(columns);
  Lanes lanes;
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m256i lum = window_avx2::Load(lumIn + x);
    lanes.Add(WeightOf(_mm256_mul_ps(_mm256_cvtepi32_ps(lum), inv512)), SsimOf(row.Next(x)));
  }
  if (x < n) {
    const __m256i lum = _mm256_maskload_epi32(lumIn + x, FirstLanes(n - x));
    lanes.AddFirst(WeightOf(_mm256_mul_ps(_mm256_cvtepi32_ps(lum), inv512)), SsimOf(row.Next(x)), n - x);
  }
  lanes.AddTo(totals);
}

}  // namespace

void InitSsimRowKernelsAvx2(SsimRowKernels& k) {
  k.lumaRow = LumaRowAvx2;
  k.chromaRow = ChromaRowAvx2;
}
