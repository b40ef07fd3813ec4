#pragma once
// Which SIMD levels kernels may use. Detected once from the CPU, then
// lowered by the environment variable VELORAN_CPU_MASK (a number whose bits
// are the flags below; 0 keeps every kernel on its plain version) or by
// tests through SetCpuMask. Kernel tables consult CpuFlags() when they are
// initialised.

#include <cstdint>

namespace cpu {

enum Flag : uint32_t {
  kSSE2 = 1u << 0,
  kSSSE3 = 1u << 1,
  kSSE41 = 1u << 2,
  kAVX2 = 1u << 3,
};

// Levels in increasing order, for tests that run every level.
inline constexpr uint32_t kAllLevels[] = {0, kSSE2, kSSE2 | kSSSE3, kSSE2 | kSSSE3 | kSSE41,
                                          kSSE2 | kSSSE3 | kSSE41 | kAVX2};

// What the processor supports.
uint32_t DetectedFlags();
// DetectedFlags() & mask.
uint32_t CpuFlags();
// Replaces the mask (process-wide); returns the previous one.
uint32_t SetCpuMask(uint32_t mask);

// Readable level name for failure messages ("plain", "sse2", "avx2" …).
const char* LevelName(uint32_t flags);

}  // namespace cpu
