// The window-sum loops for AVX2 (this file alone is built with -mavx2): the
// per-row loops by hand; the first rows and every tail narrower than a
// vector are the plain loops built for AVX2.

#include <immintrin.h>

#define WINDOW_SUMS_ISA window_sums_avx2
#include "metrics/kernels/window_sums_impl.h"
#include "metrics/kernels/window_sums_kernels.h"
#include "metrics/kernels/x86/window_sums_avx2.h"

namespace {

using namespace window_avx2;
using window_sums_avx2::SlideAcross;
using window_sums_avx2::SlideAcrossPairs;
using window_sums_avx2::SlideDown;

void SlideDownAvx2(const uint8_t* inA, const uint8_t* inB, const uint8_t* outA, const uint8_t* outB, int width,
                   uint32_t* pairs, int32_t* squares, int32_t* products) {
  // Swaps the halves of each pair.
  const __m256i swap = _mm256_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13, 2, 3, 0, 1, 6, 7, 4, 5,
                                        10, 11, 8, 9, 14, 15, 12, 13);
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m256i in = SamplePairs(inA + x, inB + x), out = SamplePairs(outA + x, outB + x);
    // With a′, b′ the samples of the row that leaves, d = (a − a′, b − b′)
    // and s = (a + a′, b + b′) per column:
    // d·s = a² − a′² + b² − b′², and d·(s swapped) = 2·(a·b − a′·b′).
    const __m256i d = _mm256_sub_epi16(in, out), s = _mm256_add_epi16(in, out);
    const __m256i squareChange = _mm256_madd_epi16(d, s);
    const __m256i productChange = _mm256_srai_epi32(_mm256_madd_epi16(d, _mm256_shuffle_epi8(s, swap)), 1);
    // Each half of a pair changes on its own and ends in [0, 2040].
    Store(pairs + x, _mm256_add_epi16(Load(pairs + x), d));
    Store(squares + x, _mm256_add_epi32(Load(squares + x), squareChange));
    Store(products + x, _mm256_add_epi32(Load(products + x), productChange));
  }
  SlideDown(inA + x, inB + x, outA + x, outB + x, width - x, pairs + x, squares + x, products + x);
}

// Steps of eight windows while the next step's columns lie within the
// n + 7 given; the rest as plain code. Returns where it stopped.
template <typename T, typename Write>
int AcrossInSteps(const T* col, int n, Write write) {
  int x = 0;
  if (n >= 8) {
    SlidingWindows across(col);
    // A step reads col[x … x + 18]; col ends at n + 6.
    for (; x + 12 <= n; x += 8) write(x, across.Next(x));
    if (x + 8 <= n) {
      write(x, _mm256_add_epi32(FourColumns(col + x), FourColumns(col + x + 4)));
      x += 8;
    }
  }
  return x;
}

void SlideAcrossAvx2(const int32_t* col, int32_t* out, int n) {
  const int x = AcrossInSteps(col, n, [&](int at, __m256i sums) { Store(out + at, sums); });
  SlideAcross(col + x, out + x, n - x);
}

void SlideAcrossPairsAvx2(const uint32_t* pairs, int32_t* sa, int32_t* sb, int n) {
  const int x = AcrossInSteps(pairs, n, [&](int at, __m256i sums) {
    Store(sa + at, _mm256_and_si256(sums, _mm256_set1_epi32(0xFFFF)));
    Store(sb + at, _mm256_srli_epi32(sums, 16));
  });
  SlideAcrossPairs(pairs + x, sa + x, sb + x, n - x);
}

}  // namespace

void InitWindowSumKernelsAvx2(WindowSumKernels& k) {
  k.firstRows = window_sums_avx2::FirstRows;
  k.slideDown = SlideDownAvx2;
  k.slideAcross = SlideAcrossAvx2;
  k.slideAcrossPairs = SlideAcrossPairsAvx2;
}
