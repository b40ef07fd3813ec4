#pragma once
// The SIMD-accelerated block kernels of the VQM and NQI (universal quality
// index) metrics, as one function table: plain entries first, replaced
// level by level by the versions the processor and the process-wide CPU
// mask allow.

#include <cstddef>
#include <cstdint>

// Sums over one 8×8 window of two pictures.
struct NqiSums {
  int32_t sa = 0, sb = 0;    // Σa, Σb
  int32_t saa = 0, sbb = 0;  // Σa², Σb²
  int32_t sab = 0;           // Σa·b
};

struct BlockKernels {
  // In-place fixed-point forward 8×8 DCT of one block of samples.
  void (*forwardDct8x8)(int16_t block[64]);
  // Sums over 8 rows of 8 bytes of each window, rows `stride` bytes apart.
  NqiSums (*windowSums)(const uint8_t* a, const uint8_t* b, ptrdiff_t stride);
};

void InitBlockKernels(BlockKernels& k, uint32_t cpuFlags);
// The table for cpu::CpuFlags(), made on first use.
const BlockKernels& GetBlockKernels();

void InitBlockKernelsPlain(BlockKernels& k);
void InitBlockKernelsSse2(BlockKernels& k);
