/*
 * Fills the table in rising CPU order, so each later level overwrites earlier entries; without the
 * SSE2 flag the AVX2 step is skipped too.
 */
#include "yuv2rgb/row_kernels.h"

#include "platform/cpu/cpu.h"

namespace yuv2rgb {

void InitRowKernels(RowKernels& k, uint32_t cpuFlags) {
  InitRowKernelsPlain(k);
  if (!(cpuFlags & cpu::kSSE2)) return;
  InitRowKernelsSse2(k);
  if (!(cpuFlags & cpu::kAVX2)) return;
  InitRowKernelsAvx2(k);
}

const RowKernels& GetRowKernels() {
  static const RowKernels table = [] {
    RowKernels k;
    InitRowKernels(k, cpu::CpuFlags());
    return k;
  }();
  return table;
}

}  // namespace yuv2rgb
