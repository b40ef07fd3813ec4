#pragma once
// The loops of the 8×8 window sums, compiled once per instruction set
// (window_sums_plain.cpp, x86/window_sums_avx2.cpp): plain loops that the
// compiler vectorises for the set the file is built for.

#include <cstddef>
#include <cstdint>

namespace WINDOW_SUMS_ISA {

// Column sums of the first eight rows.
inline void FirstRows(const uint8_t* a, const uint8_t* b, ptrdiff_t stride, int width, int32_t* __restrict ca,
                      int32_t* __restrict cb, int32_t* __restrict csq, int32_t* __restrict cab) {
  for (int y = 0; y < 8; ++y, a += stride, b += stride)
    for (int x = 0; x < width; ++x) {
      const int32_t va = a[x], vb = b[x];
      ca[x] += va;
      cb[x] += vb;
      csq[x] += va * va + vb * vb;
      cab[x] += va * vb;
    }
}

// Slides the column sums down one row: adds row `in`, drops row `out`.
inline void SlideDown(const uint8_t* __restrict inA, const uint8_t* __restrict inB, const uint8_t* __restrict outA,
                      const uint8_t* __restrict outB, int width, int32_t* __restrict ca, int32_t* __restrict cb,
                      int32_t* __restrict csq, int32_t* __restrict cab) {
  for (int x = 0; x < width; ++x) {
    const int32_t na = inA[x], nb = inB[x], oa = outA[x], ob = outB[x];
    ca[x] += na - oa;
    cb[x] += nb - ob;
    csq[x] += (na * na + nb * nb) - (oa * oa + ob * ob);
    cab[x] += na * nb - oa * ob;
  }
}

// out[x] = Σ col[x .. x+7] for x < n.
inline void SlideAcross(const int32_t* __restrict col, int32_t* __restrict out, int n) {
  for (int x = 0; x < n; ++x)
    out[x] = ((col[x] + col[x + 1]) + (col[x + 2] + col[x + 3])) + ((col[x + 4] + col[x + 5]) + (col[x + 6] + col[x + 7]));
}

}  // namespace WINDOW_SUMS_ISA
