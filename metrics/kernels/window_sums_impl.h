/*
 * Defines the scalar loops that build column sums, slide them down and add them across into window
 * sums. The including file must define WINDOW_SUMS_ISA first; it names the namespace, so copies
 * built for different instruction sets remain separate functions.
 */
#pragma once
// The loops of the 8×8 window sums as plain code, compiled once per
// instruction set (window_sums_plain.cpp, x86/window_sums_avx2.cpp): the
// definition, and the AVX2 file's first rows and tails.

#include <cstddef>
#include <cstdint>

#include "metrics/kernels/window_sums.h"

namespace WINDOW_SUMS_ISA {

// Adds to the arrays, so they must be zero on entry.
inline void FirstRows(const uint8_t* a, const uint8_t* b, ptrdiff_t stride, int width, uint32_t* __restrict pairs,
                      int32_t* __restrict squares, int32_t* __restrict products) {
  for (int y = 0; y < 8; ++y, a += stride, b += stride)
    for (int x = 0; x < width; ++x) {
      const int32_t va = a[x], vb = b[x];
      pairs[x] += SamplePair(va, vb);
      squares[x] += va * va + vb * vb;
      products[x] += va * vb;
    }
}

inline void SlideDown(const uint8_t* __restrict inA, const uint8_t* __restrict inB, const uint8_t* __restrict outA,
                      const uint8_t* __restrict outB, int width, uint32_t* __restrict pairs,
                      int32_t* __restrict squares, int32_t* __restrict products) {
  for (int x = 0; x < width; ++x) {
    const int32_t na = inA[x], nb = inB[x], oa = outA[x], ob = outB[x];
    // The halves are updated apart because a change may be negative and SamplePair needs both
    // values within 0 to 65535. Finished column sums lie in 0 to 8·255 = 2040.
    pairs[x] = SamplePair(PairLow(pairs[x]) + na - oa, PairHigh(pairs[x]) + nb - ob);
    squares[x] += (na * na + nb * nb) - (oa * oa + ob * ob);
    products[x] += na * nb - oa * ob;
  }
}

inline void SlideAcross(const int32_t* __restrict col, int32_t* __restrict out, int n) {
  // Reads col[0] to col[n + 6].
  for (int x = 0; x < n; ++x) out[x] = WindowOfColumns(col, x);
}

inline void SlideAcrossPairs(const uint32_t* __restrict pairs, int32_t* __restrict sa, int32_t* __restrict sb, int n) {
  for (int x = 0; x < n; ++x) {
    // One addition serves both halves, as each reaches at most 64·255 = 16320.
    const uint32_t s = WindowOfColumns(pairs, x);
    sa[x] = PairLow(s);
    sb[x] = PairHigh(s);
  }
}

}  // namespace WINDOW_SUMS_ISA
