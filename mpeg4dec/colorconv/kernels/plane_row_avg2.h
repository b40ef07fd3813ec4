#pragma once
// The per-byte two-row average, shared by the plain kernels and the heads of
// the SIMD ones.

#include <cstdint>

#include "mpeg4dec/colorconv/kernels/row_kernels.h"

template <Avg2Rounding R>
constexpr uint8_t Average2(uint8_t a, uint8_t b) {
  const int sum = a + b;
  if constexpr (R == Avg2Rounding::HalfToOdd) return static_cast<uint8_t>((sum >> 1) | (sum & 1));
  else return static_cast<uint8_t>((sum + 1) >> 1);
}

template <Avg2Rounding R>
inline void Average2Bytes(const uint8_t* a, const uint8_t* b, uint8_t* dst, int first, int end) {
  for (int i = first; i < end; ++i) dst[i] = Average2<R>(a[i], b[i]);
}
