#pragma once
// Per-row difference sums of two 8-bit sample rows, the inner loops of the
// PSNR, MSE, MSAD and delta metrics. One table, plain entries first, then
// replaced level by level by the SIMD versions the processor (and the
// process-wide CPU mask) allows.

#include <cstddef>
#include <cstdint>

struct DiffKernels {
  // Σ (b − a)²
  uint64_t (*sumSquares)(const uint8_t* a, const uint8_t* b, size_t n);
  // Σ |b − a|
  uint64_t (*sumAbs)(const uint8_t* a, const uint8_t* b, size_t n);
  // Σ (b − a)
  int64_t (*sumSigned)(const uint8_t* a, const uint8_t* b, size_t n);
};

// Fills the table for the given CPU flags (cpu::Flag bits).
void InitDiffKernels(DiffKernels& k, uint32_t cpuFlags);
// The table for cpu::CpuFlags(), made on first use.
const DiffKernels& GetDiffKernels();

// The versions of each level, for InitDiffKernels.
void InitDiffKernelsPlain(DiffKernels& k);
void InitDiffKernelsSse2(DiffKernels& k);
void InitDiffKernelsAvx2(DiffKernels& k);
