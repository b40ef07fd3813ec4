/*
 * Builds the kernel table in layers, plain, then SSE2, then AVX2, each replacing entries of the
 * one before, and shifts row arguments to a later chroma sample.
 */
#include "mpeg4dec/colorconv/kernels/row_kernels.h"

#include "platform/cpu/cpu.h"

void InitColorConvKernels(ColorConvKernels& k, uint32_t cpuFlags) {
  InitColorConvKernelsPlain(k);
  if (!(cpuFlags & cpu::kSSE2)) return;
  InitColorConvKernelsSse2(k);
  // Reached only with SSE2 in place, since the AVX2 kernels hand short rows, heads and tails to
  // SSE2 ones.
  if (!(cpuFlags & cpu::kAVX2)) return;
  InitColorConvKernelsAvx2(k);
}

const ColorConvKernels& GetColorConvKernels() {
  static const ColorConvKernels table = [] {
    ColorConvKernels k{};
    InitColorConvKernels(k, cpu::CpuFlags());
    return k;
  }();
  return table;
}

YuvRowAvg2Args FromPair(YuvRowAvg2Args a, int p, int bytesPerPixel) {
  // With p = 3 and 3 bytes per pixel, luma moves 6 bytes, chroma 3 and dst 18.
  a.ya += 2 * p, a.yb += 2 * p, a.ua += p, a.ub += p, a.va += p, a.vb += p, a.dst += 2 * p * bytesPerPixel;
  return a;
}

YuvRowInterp4Args FromPair(YuvRowInterp4Args a, int p, int bytesPerPixel) {
  for (int i = 0; i < 4; ++i) a.y[i] += 2 * p, a.u[i] += p, a.v[i] += p;
  a.dst += 2 * p * bytesPerPixel;
  return a;
}

YuvRowChroma6Args FromPair(YuvRowChroma6Args a, int p, int bytesPerPixel) {
  for (int i = 0; i < 6; ++i) a.u[i] += p, a.v[i] += p;
  a.y += 2 * p, a.dst += 2 * p * bytesPerPixel;
  return a;
}
