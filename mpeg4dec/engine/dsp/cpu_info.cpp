/*
 * Turns raw CPUID registers into the vendor, family and feature fields from which the DSP table
 * picks its kernels. The constructor reads leaf 0 for the vendor, leaf 1 for the model and the
 * base features, and the extended leaf only if ExtendedLeafAvailable agrees. DetectCpuInfo runs
 * this on the real processor and then applies the process-wide CPU flags.
 */
#include "mpeg4dec/engine/dsp/cpu_info.h"

#include <cstring>
#include <string_view>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "platform/cpu/cpu.h"

namespace mpeg4dec {

// Registers start at zero, so a build for another architecture ends up with vendor Other and no
// features.
CpuidRegisters NativeCpuid::Query(uint32_t leaf) const {
  CpuidRegisters r;
#if defined(__x86_64__) || defined(__i386__)
  __cpuid(leaf, r.eax, r.ebx, r.ecx, r.edx);
#else
  (void)leaf;
#endif
  return r;
}

CpuVendor VendorOf(const char (&name)[12]) {
  struct Entry {
    std::string_view name;
    CpuVendor vendor;
  };
  static constexpr Entry kVendors[] = {
      {"AuthenticAMD", CpuVendor::Amd},     {"AMD ISBETTER", CpuVendor::Amd},      {"GenuineIntel", CpuVendor::Intel},
      {"Geode By NSC", CpuVendor::Geode},   {"UMC UMC UMC ", CpuVendor::Umc},      {"CyrixInstead", CpuVendor::Cyrix},
      {"NexGenDriven", CpuVendor::NexGen},  {"CentaurHauls", CpuVendor::Centaur},  {"RiseRiseRise", CpuVendor::Rise},
      {"GenuineTMx86", CpuVendor::Transmeta}, {"TransmetaCPU", CpuVendor::Transmeta},
  };
  // The name has no terminating NUL, so the length is given explicitly. All 12 characters must
  // match, including the trailing space of the UMC entry.
  const std::string_view n(name, 12);
  for (const Entry& e : kVendors)
    if (e.name == n) return e.vendor;
  return CpuVendor::Other;
}

CpuInfo::CpuInfo(const CpuidSource& source) {
  const CpuidRegisters leaf0 = source.Query(0);
  char name[12];
  // The vendor string is spread over EBX, EDX and ECX in that order: "Genu", "ineI", "ntel".
  std::memcpy(name, &leaf0.ebx, 4);
  std::memcpy(name + 4, &leaf0.edx, 4);
  std::memcpy(name + 8, &leaf0.ecx, 4);
  vendor = VendorOf(name);

  const CpuidRegisters leaf1 = source.Query(1);
  // These are the raw fields, with the extended parts kept apart. An EAX of 0x306A9 gives stepping
  // 9, model 10, family 6 and extended model 3.
  stepping = static_cast<int32_t>(leaf1.eax & 0xF);
  model = static_cast<int32_t>(leaf1.eax >> 4 & 0xF);
  family = static_cast<int32_t>(leaf1.eax >> 8 & 0xF);
  processorType = static_cast<int32_t>(leaf1.eax >> 12 & 0xF);
  extendedModel = static_cast<int32_t>(leaf1.eax >> 16 & 0xF);
  extendedFamily = static_cast<int32_t>(leaf1.eax >> 20 & 0xFF);
  mmx = leaf1.edx >> 23 & 1;
  // SSE includes the integer SIMD additions, so its bit sets both. AMD and Cyrix processors
  // replace integerSimd below from their extended leaf.
  sse = integerSimd = leaf1.edx >> 25 & 1;
  sse2 = leaf1.edx >> 26 & 1;
  sse3 = leaf1.ecx & 1;
  // Must be stored before ExtendedLeafAvailable is called, which also relies on vendor, family and
  // model.
  highestExtendedLeaf = source.Query(0x80000000u).eax;
  if (vendor == CpuVendor::Intel) {
    hyperThreading = leaf1.edx >> 28 & 1;
    // EBX bits 16 to 23 hold the count. Other vendors leave logicalProcessors at 0.
    logicalProcessors = hyperThreading ? static_cast<int32_t>(leaf1.ebx >> 16 & 0xFF) : 1;
    return;
  }
  if (!ExtendedLeafAvailable(0x80000001u)) return;
  const uint32_t ext = source.Query(0x80000001u).edx;
  if (vendor == CpuVendor::Amd) {
    integerSimd = ext >> 22 & 1;
    amd3DNow = ext >> 31 & 1;
    amd3DNowExt = ext >> 30 & 1;
  } else if (vendor == CpuVendor::Cyrix) {
    integerSimd = ext >> 24 & 1;
  }
}

bool CpuInfo::ExtendedLeafAvailable(uint32_t leaf) const {
  bool vendorAllows = true;
  switch (vendor) {
    case CpuVendor::Amd: vendorAllows = family > 5 || (family == 5 && model >= 6); break;
    case CpuVendor::Intel: vendorAllows = family >= 15; break;
    case CpuVendor::Cyrix:
      vendorAllows = family >= 5 && !(family == 5 && model < 4) && !(family == 6 && model < 5);
      break;
    case CpuVendor::Centaur: vendorAllows = family > 5 || (family == 5 && model >= 8); break;
    case CpuVendor::Transmeta: vendorAllows = family >= 5; break;
    default: break;
  }
  // Dropping the top bit compares leaf offsets: a highest leaf of 0x80000004 gives 4 >= 1 for leaf
  // 0x80000001. Vendors without a rule above depend on this test alone.
  return vendorAllows && (highestExtendedLeaf & 0x7FFFFFFFu) >= (leaf & 0x7FFFFFFFu);
}

int CpuInfo::Feature(int index) const {
  switch (index) {
    case kFeatureMmx: return mmx;
    case kFeatureIntegerSimd: return integerSimd;
    case kFeatureSse: return sse;
    case kFeatureSse2: return sse2;
    case kFeatureSse3: return sse3;
    case kFeature3DNow: return amd3DNow;
    default: return 0;
  }
}

// Vendor, model and hyper-threading fields stay as detected; with every flag here at 0, ClassOf
// returns NoMmx.
void CpuInfo::LowerToPlain() { mmx = integerSimd = sse = sse2 = sse3 = amd3DNow = amd3DNowExt = 0; }

CpuInfo DetectCpuInfo() {
  CpuInfo info{NativeCpuid{}};
  // Missing SSE2 in the flags drops MMX and the other SIMD features too, not just SSE2.
  if (!(cpu::CpuFlags() & cpu::kSSE2)) info.LowerToPlain();
  return info;
}

}  // namespace mpeg4dec
