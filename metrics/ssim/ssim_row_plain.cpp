#define SSIM_ROW_ISA ssim_row_plain
#include "metrics/ssim/ssim_row_impl.h"
#include "platform/cpu/cpu.h"

void InitSsimRowKernelsPlain(SsimRowKernels& k) {
  k.lumaRow = ssim_row_plain::LumaRow;
  k.chromaRow = ssim_row_plain::ChromaRow;
}

void InitSsimRowKernels(SsimRowKernels& k, uint32_t cpuFlags) {
  InitSsimRowKernelsPlain(k);
  if ((cpuFlags & cpu::kAVX2) && (cpuFlags & cpu::kSSE2)) InitSsimRowKernelsAvx2(k);
}

const SsimRowKernels& GetSsimRowKernels() {
  static const SsimRowKernels table = [] {
    SsimRowKernels k;
    InitSsimRowKernels(k, cpu::CpuFlags());
    return k;
  }();
  return table;
}
