// The window-sum loops built for AVX2 (this file alone is built with -mavx2).
#define WINDOW_SUMS_ISA window_sums_avx2
#include "rawplayer/metrickernels/window_sums_impl.h"
#include "rawplayer/metrickernels/window_sums_kernels.h"

void InitWindowSumKernelsAvx2(WindowSumKernels& k) {
  k.firstRows = window_sums_avx2::FirstRows;
  k.slideDown = window_sums_avx2::SlideDown;
  k.slideAcross = window_sums_avx2::SlideAcross;
}
