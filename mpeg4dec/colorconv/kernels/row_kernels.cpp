#include "mpeg4dec/colorconv/kernels/row_kernels.h"

#include "platform/cpu/cpu.h"

void InitColorConvKernels(ColorConvKernels& k, uint32_t cpuFlags) {
  InitColorConvKernelsPlain(k);
  if (!(cpuFlags & cpu::kSSE2)) return;
  InitColorConvKernelsSse2(k);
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
