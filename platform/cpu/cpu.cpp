/*
 * Combines the SIMD levels the processor reports with a process-wide mask. Both are set up on
 * first use, so callers need no start-up order.
 */
#include "platform/cpu/cpu.h"

#include <atomic>
#include <cstdlib>

namespace cpu {

namespace {

uint32_t MaskFromEnvironment() {
  const char* text = std::getenv("VELORAN_CPU_MASK");
  // An unset, empty or malformed variable masks nothing. Base 0 also accepts hexadecimal: "0x3"
  // leaves SSE2 and SSSE3.
  if (!text || !*text) return ~0u;
  char* end = nullptr;
  unsigned long v = std::strtoul(text, &end, 0);
  return (end && *end == '\0') ? static_cast<uint32_t>(v) : ~0u;
}

std::atomic<uint32_t>& Mask() {
  static std::atomic<uint32_t> mask{MaskFromEnvironment()};
  return mask;
}

}  // namespace

uint32_t DetectedFlags() {
  static const uint32_t flags = [] {
    // Needed before the queries below when this runs ahead of static constructors.
    __builtin_cpu_init();
    uint32_t f = 0;
    if (__builtin_cpu_supports("sse2")) f |= kSSE2;
    if (__builtin_cpu_supports("ssse3")) f |= kSSSE3;
    if (__builtin_cpu_supports("sse4.1")) f |= kSSE41;
    if (__builtin_cpu_supports("avx2")) f |= kAVX2;
    return f;
  }();
  return flags;
}

uint32_t CpuFlags() { return DetectedFlags() & Mask().load(std::memory_order_relaxed); }

uint32_t SetCpuMask(uint32_t mask) { return Mask().exchange(mask); }

// Names the highest level present, hence the descending tests.
const char* LevelName(uint32_t flags) {
  if (flags & kAVX2) return "avx2";
  if (flags & kSSE41) return "sse4.1";
  if (flags & kSSSE3) return "ssse3";
  if (flags & kSSE2) return "sse2";
  return "plain";
}

}  // namespace cpu
