/*
 * Checks that a mask can hide detected processor features but cannot add ones the processor lacks.
 */
#include <gtest/gtest.h>

#include "platform/cpu/cpu.h"

namespace {

TEST(Cpu, MaskLowersButNeverRaisesTheLevel) {
  // The call returns the mask it replaces, which is put back at the end.
  uint32_t previous = cpu::SetCpuMask(0);
  EXPECT_EQ(cpu::CpuFlags(), 0u);
  EXPECT_STREQ(cpu::LevelName(cpu::CpuFlags()), "plain");
  cpu::SetCpuMask(~0u);
  EXPECT_EQ(cpu::CpuFlags(), cpu::DetectedFlags());
  cpu::SetCpuMask(cpu::kSSE2);
  EXPECT_EQ(cpu::CpuFlags() & ~cpu::kSSE2, 0u);
  cpu::SetCpuMask(previous);
}

TEST(Cpu, EveryX86_64ProcessorHasSse2) { EXPECT_TRUE(cpu::DetectedFlags() & cpu::kSSE2); }

}  // namespace
