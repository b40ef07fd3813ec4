/*
 * Computes the sums and the index of a single window pair through the shared kernel table; the
 * last two arguments of NqiWindowIndex are ignored, as the window is 8×8.
 */
#include "metrics/kernels/nqi_window.h"

void NqiWindowSums(const uint8_t* windowA, const uint8_t* windowB, ptrdiff_t stride, int32_t* sa, int32_t* sb,
                   int32_t* saa, int32_t* sbb, int32_t* sab) {
  const NqiSums s = GetBlockKernels().windowSums(windowA, windowB, stride);
  *sa = s.sa;
  *sb = s.sb;
  *saa = s.saa;
  *sbb = s.sbb;
  *sab = s.sab;
}

float NqiWindowIndex(const uint8_t* windowA, const uint8_t* windowB, ptrdiff_t stride, int, int) {
  return NqiIndexFromSums(GetBlockKernels().windowSums(windowA, windowB, stride));
}
