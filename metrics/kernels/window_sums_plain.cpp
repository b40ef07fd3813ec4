// Fills the table of window-sum loops for the running processor, with the macro set before the
// include because it names the namespace of the plain loops.
#define WINDOW_SUMS_ISA window_sums_plain
#include "metrics/kernels/window_sums_impl.h"
#include "metrics/kernels/window_sums_kernels.h"
#include "platform/cpu/cpu.h"

void InitWindowSumKernelsPlain(WindowSumKernels& k) {
  k.firstRows = window_sums_plain::FirstRows;
  k.slideDown = window_sums_plain::SlideDown;
  k.slideAcross = window_sums_plain::SlideAcross;
  k.slideAcrossPairs = window_sums_plain::SlideAcrossPairs;
}

void InitWindowSumKernels(WindowSumKernels& k, uint32_t cpuFlags) {
  InitWindowSumKernelsPlain(k);
  // Runs after the plain setup and overwrites its entries.
  if ((cpuFlags & cpu::kAVX2) && (cpuFlags & cpu::kSSE2)) InitWindowSumKernelsAvx2(k);
}

const WindowSumKernels& GetWindowSumKernels() {
  // Built once, on the first call, and shared by reference from then on.
  static const WindowSumKernels table = [] {
    WindowSumKernels k;
    InitWindowSumKernels(k, cpu::CpuFlags());
    return k;
  }();
  return table;
}
