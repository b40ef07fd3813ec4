/*
 * Turns one row of ready window sums into SSIM totals. One template serves luma, which takes each
 * window's brightness from the sums and stores it, and chroma, which reads a brightness row
 * supplied by the caller. The totals are added to and not cleared, so a caller can run row after
 * row into the same pair.
 */
#pragma once
// The SSIM row loop, compiled once per instruction set (ssim_row_plain.cpp,
// x86/ssim_row_avx2.cpp). Eight partial sums per row keep the loop
// vectorisable and give the same result whatever the vector width.

#include "metrics/ssim/ssim_row_kernels.h"
#include "metrics/ssim/ssim_window.h"
#include "rawplayer/metrickernels/window_sums.h"

namespace SSIM_ROW_ISA {

constexpr int kLanes = 8;

template <bool kLuma>
void AddRow(const WindowSumRows& rows, const int32_t* __restrict lumIn, int32_t* __restrict lumOut,
            SsimRowTotals& totals) {
  const int n = rows.Windows();
  const int32_t *__restrict sa = rows.Sa(), *__restrict sb = rows.Sb();
  const int32_t *__restrict ssq = rows.SumOfSquares(), *__restrict sab = rows.Sab();
  // Floats for one row only: they are widened into the double totals at the end, which limits
  // float rounding to a single row.
  float weighted[kLanes] = {}, weight[kLanes] = {};
  auto one = [&](int i, int lane) {
    float lum;
    if constexpr (kLuma) {
      const int32_t m = std::max(sa[i], sb[i]);
      lumOut[i] = m;
      lum = static_cast<float>(m) * (1.0f / 64.0f);
    } else {
      lum = static_cast<float>(lumIn[i]) * (1.0f / 512.0f);
    }
    const float w = SsimWeight(lum);
    weighted[lane] += w * SsimFromSums(sa[i], sb[i], ssq[i], sab[i]);
    weight[lane] += w;
  };
  int i = 0;
  for (; i + kLanes <= n; i += kLanes)
    for (int j = 0; j < kLanes; ++j) one(i + j, j);
  // i is a multiple of 8 here, so the tail starts again at lane 0: with n = 19, windows 16, 17 and
  // 18 go to lanes 0, 1 and 2.
  for (int j = 0; i < n; ++i, ++j) one(i, j);
  for (int j = 0; j < kLanes; ++j) {
    totals.weighted += weighted[j];
    totals.weight += weight[j];
  }
}

inline void LumaRow(const WindowSumRows& rows, int32_t* lumOut, SsimRowTotals& totals) {
  AddRow<true>(rows, nullptr, lumOut, totals);
}

inline void ChromaRow(const WindowSumRows& rows, const int32_t* lumIn, SsimRowTotals& totals) {
  AddRow<false>(rows, lumIn, nullptr, totals);
}

}  // namespace SSIM_ROW_ISA
