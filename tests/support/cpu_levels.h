#pragma once
// The CPU levels a kernel checker can run here: every level above plain
// whose flags this machine (under VELORAN_CPU_MASK) has.

#include <cstdint>
#include <vector>

#include "platform/cpu/cpu.h"

namespace test_support {

inline std::vector<uint32_t> CpuLevelsOfThisMachine() {
  std::vector<uint32_t> levels;
  for (uint32_t level : cpu::kAllLevels)
    if (level != 0 && (cpu::DetectedFlags() & level) == level) levels.push_back(level);
  return levels;
}

}  // namespace test_support
