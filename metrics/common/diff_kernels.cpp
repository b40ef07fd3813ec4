/*
 * Sums squared, absolute and signed differences of two 8-bit rows one sample at a time, and picks
 * the kernels that callers get through one table. Plain entries go in first and faster levels
 * overwrite them, so no entry is ever left unset. The table is built on first use and then kept.
 */
#include "metrics/common/diff_kernels.h"

#include <cstdlib>

#include "platform/cpu/cpu.h"

namespace {

uint64_t SumSquaresPlain(const uint8_t* a, const uint8_t* b, size_t n) {
  uint64_t s = 0;
  for (size_t i = 0; i < n; ++i) {
    const int d = int{b[i]} - int{a[i]};
    s += static_cast<uint64_t>(d * d);
  }
  return s;
}

uint64_t SumAbsPlain(const uint8_t* a, const uint8_t* b, size_t n) {
  uint64_t s = 0;
  for (size_t i = 0; i < n; ++i) s += static_cast<uint64_t>(std::abs(int{b[i]} - int{a[i]}));
  return s;
}

int64_t SumSignedPlain(const uint8_t* a, const uint8_t* b, size_t n) {
  int64_t s = 0;
  for (size_t i = 0; i < n; ++i) s += int{b[i]} - int{a[i]};
  return s;
}

}  // namespace

void InitDiffKernelsPlain(DiffKernels& k) {
  k.sumSquares = SumSquaresPlain;
  k.sumAbs = SumAbsPlain;
  k.sumSigned = SumSignedPlain;
}

void InitDiffKernels(DiffKernels& k, uint32_t cpuFlags) {
  InitDiffKernelsPlain(k);
  if (!(cpuFlags & cpu::kSSE2)) return;
  InitDiffKernelsSse2(k);
  // Reached only with SSE2 set: flags with AVX2 alone keep the plain entries.
  if (!(cpuFlags & cpu::kAVX2)) return;
  InitDiffKernelsAvx2(k);
}

const DiffKernels& GetDiffKernels() {
  static const DiffKernels table = [] {
    DiffKernels k;
    InitDiffKernels(k, cpu::CpuFlags());
    return k;
  }();
  return table;
}
