// The SSIM row loop built for AVX2 (this file alone is built with -mavx2).
#define SSIM_ROW_ISA ssim_row_avx2
#include "metrics/ssim/ssim_row_impl.h"

void InitSsimRowKernelsAvx2(SsimRowKernels& k) {
  k.lumaRow = ssim_row_avx2::LumaRow;
  k.chromaRow = ssim_row_avx2::ChromaRow;
}
