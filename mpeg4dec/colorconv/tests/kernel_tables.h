#pragma once
// The kernel tables a test runs its cases through: the plain one, then one
// per CPU level of this machine.

#include <string>
#include <utility>
#include <vector>

#include "mpeg4dec/colorconv/kernels/row_kernels.h"
#include "platform/cpu/cpu.h"
#include "tests/support/cpu_levels.h"

namespace colorconv_test {

struct NamedKernels {
  std::string name;  // the instruction set ("plain", "sse2" …)
  ColorConvKernels kernels;
};

inline std::vector<NamedKernels> KernelTablesOfThisMachine() {
  std::vector<NamedKernels> tables;
  NamedKernels plain{"plain", {}};
  InitColorConvKernelsPlain(plain.kernels);
  tables.push_back(plain);
  for (uint32_t level : test_support::CpuLevelsOfThisMachine()) {
    NamedKernels t{cpu::LevelName(level), {}};
    InitColorConvKernels(t.kernels, level);
    tables.push_back(t);
  }
  return tables;
}

}  // namespace colorconv_test
