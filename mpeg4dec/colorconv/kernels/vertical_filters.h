#pragma once
// The per-sample vertical filters that run on 8-bit samples ahead of the
// colour stage: the four-tap field interpolation and the six-tap chroma
// interpolation (the two-row average is in plane_row_avg2.h). The plain
// kernels use them for whole rows, the SIMD ones for the head of a row and
// as the reference their vector form must match.

#include <algorithm>
#include <cstdint>

#include "mpeg4dec/colorconv/kernels/plane_row_avg2.h"
#include "mpeg4dec/colorconv/kernels/row_kernels.h"

// Taps (−1, 5, 5, −1) / 8 for a sample between r1 and r2: truncating, no
// rounding term; a negative sum gives 0 and a sum over 255 · 8 gives 255.
constexpr uint8_t Interp4(uint8_t r0, uint8_t r1, uint8_t r2, uint8_t r3) {
  const int t = 5 * (r1 + r2) - r0 - r3;
  return static_cast<uint8_t>(std::min(255, std::max(0, t) >> 3));
}

// The six-tap chroma filter as 16-bit saturating arithmetic: taps 0, 2 and
// 3, 5 form two partial sums, each less its negative tap and clamped at 0
// on its own (so near a sharp edge the result can exceed the exact filter),
// the first with a rounding term of 257. Six equal samples v give v + 1,
// and 255 stays 255.
constexpr uint8_t Chroma6(const uint8_t x[6], const Chroma6Weights& w) {
  int p[6] = {};
  for (int j = 0; j < 6; ++j) p[j] = w.taps[j][0] * x[j];
  auto addSat = [](int a, int b) { return std::min(65535, a + b); };
  auto subSat = [](int a, int b) { return std::max(0, a - b); };
  const int t1 = addSat(subSat(addSat(p[0], p[2]), p[1]), 257);
  const int t2 = subSat(addSat(p[3], p[5]), p[4]);
  return static_cast<uint8_t>(addSat(t1, t2) >> 8);
}

inline void Interp4Bytes(const uint8_t* const rows[4], uint8_t* dst, int first, int end) {
  for (int i = first; i < end; ++i) dst[i] = Interp4(rows[0][i], rows[1][i], rows[2][i], rows[3][i]);
}

inline void Chroma6Bytes(const uint8_t* const rows[6], const Chroma6Weights& w, uint8_t* dst, int first, int end) {
  for (int i = first; i < end; ++i) {
    const uint8_t x[6] = {rows[0][i], rows[1][i], rows[2][i], rows[3][i], rows[4][i], rows[5][i]};
    dst[i] = Chroma6(x, w);
  }
}
