#pragma once
// The universal quality index (NQI) of one 8×8 window pair: how far two
// windows agree in mean, contrast and structure, 1 for identical windows.

#include <cstddef>
#include <cstdint>

#include "metrics/kernels/block_kernels.h"

// Σa, Σb, Σa², Σb², Σa·b over 8 rows of 8 bytes of each window.
void NqiWindowSums(const uint8_t* windowA, const uint8_t* windowB, ptrdiff_t stride, int32_t* sa, int32_t* sb,
                   int32_t* saa, int32_t* sbb, int32_t* sab);

// The index from a window's sums: 4·ma·mb·cov / ((ma² + mb²)·(va + vb)),
// 1 when that denominator is 0 (also for two flat windows of different
// means). The variances and covariance are taken exactly from the integer
// sums, so near-flat windows give no rounding noise.
inline float NqiIndex(int32_t sa32, int32_t sb32, int32_t sumOfSquares, int32_t sab) {
  // With ma = sa/64, va = (saa − sa²/64)/63 and cov = (sab − sa·sb/64)/63 the
  // index reduces to 4·sa·sb·(64·sab − sa·sb) / ((sa² + sb²)·(64·saa − sa² + 64·sbb − sb²)),
  // whose four factors are exact integers below 2³¹ for 8-bit samples.
  const int64_t sa = sa32, sb = sb32;
  const int64_t meanTerm = sa * sa + sb * sb;
  const int64_t varianceTerm = 64 * int64_t{sumOfSquares} - sa * sa - sb * sb;
  if (meanTerm == 0 || varianceTerm == 0) return 1.0f;
  const int64_t productTerm = 4 * sa * sb;
  const int64_t covarianceTerm = 64 * int64_t{sab} - sa * sb;
  return static_cast<float>((static_cast<double>(productTerm) * static_cast<double>(covarianceTerm)) /
                            (static_cast<double>(meanTerm) * static_cast<double>(varianceTerm)));
}
inline float NqiIndexFromSums(const NqiSums& s) { return NqiIndex(s.sa, s.sb, s.saa + s.sbb, s.sab); }

// The index of the window pair; the implementation always uses 8×8.
float NqiWindowIndex(const uint8_t* windowA, const uint8_t* windowB, ptrdiff_t stride, int width, int height);
