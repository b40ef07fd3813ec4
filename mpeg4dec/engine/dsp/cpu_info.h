#pragma once
// What the processor offers, read through the x86 identification
// instruction (or a source tests supply), with the vendor rules that decide
// whether its extended features may be trusted.

#include <cstdint>

namespace mpeg4dec {

struct CpuidRegisters {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

class CpuidSource {
 public:
  virtual ~CpuidSource() = default;
  virtual CpuidRegisters Query(uint32_t leaf) const = 0;
};

// The identification instruction of the processor running; zeros elsewhere.
class NativeCpuid : public CpuidSource {
 public:
  CpuidRegisters Query(uint32_t leaf) const override;
};

enum class CpuVendor : int32_t {
  Amd = 0, Intel = 1, Geode = 2, Umc = 3, Cyrix = 4, NexGen = 5, Centaur = 6, Rise = 7, Transmeta = 8, Other = 9,
};

// The feature indexes callers ask about.
enum CpuFeature : int { kFeatureMmx = 0, kFeatureIntegerSimd = 1, kFeatureSse = 2, kFeatureSse2 = 3, kFeatureSse3 = 4, kFeature3DNow = 5 };

struct CpuInfo {
  CpuVendor vendor = CpuVendor::Other;
  int32_t family = 0, model = 0, stepping = 0, processorType = 0, extendedFamily = 0, extendedModel = 0;
  uint8_t mmx = 0, integerSimd = 0, sse = 0, sse2 = 0, sse3 = 0, amd3DNow = 0, amd3DNowExt = 0;
  uint8_t hyperThreading = 0;
  int32_t logicalProcessors = 0;
  uint32_t highestExtendedLeaf = 0;

  CpuInfo() = default;
  explicit CpuInfo(const CpuidSource& source);

  // 1 when the feature is there, 0 otherwise (and for unknown indexes).
  int Feature(int index) const;
  // Whether extended leaf `leaf` may be read on this processor.
  bool ExtendedLeafAvailable(uint32_t leaf) const;
  // Drops every SIMD feature, so the plain kernels are chosen.
  void LowerToPlain();
};

CpuVendor VendorOf(const char (&name)[12]);

// The running processor, lowered to plain kernels when the process-wide CPU
// mask (VELORAN_CPU_MASK) leaves out SSE2.
CpuInfo DetectCpuInfo();

}  // namespace mpeg4dec
