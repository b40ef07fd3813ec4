// Processor detection from injected identification answers, the processor
// classes and the kernel members each class installs, and the inverse-DCT
// group following the IDCT precision option.
#include <cstring>
#include <random>
#include <utility>
#include <vector>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/decoding_driver.h"
#include "mpeg4dec/engine/dsp/dsp_table.h"
#include "platform/cpu/cpu.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

// Builds processor descriptions from made-up CPUID answers, sorts them into classes with ClassOf
// and checks which member SetUpDspTable puts in each slot. The IDCT slots depend on the precision
// option as well as on the processor, so they have cases of their own and a test that switches the
// option on a live core. One test detects the real processor under a lowered CPU mask, which is
// shared state and has to be put back. The last tests call the brightness and contrast kernels
// directly, with known samples and against each other.
constexpr uint32_t kMmxBit = 1u << 23, kSseBit = 1u << 25, kSse2Bit = 1u << 26, kHttBit = 1u << 28;
// These are EDX bits of extended leaf 0x80000001, while the line above holds EDX bits of leaf 1.
// Cyrix reports the integer SSE extensions on bit 24 instead of bit 22.
constexpr uint32_t kExtIsseBit = 1u << 22, kExtCyrixIsseBit = 1u << 24, k3DNowExtBit = 1u << 30, k3DNowBit = 1u << 31;

// Identification answers of a made-up processor.
class FakeCpuid : public CpuidSource {
 public:
  FakeCpuid(const char* vendor, int family, int model, uint32_t features, uint32_t extFeatures,
            uint32_t highestExtended = 0x80000008u, uint32_t brand = 0, uint32_t ecx = 0) {
    // CPUID leaf 0 returns the vendor string in the order EBX, EDX, ECX, four characters each, so
    // vendor must point to at least 12 characters.
    std::memcpy(&leaf0_.ebx, vendor, 4);
    std::memcpy(&leaf0_.edx, vendor + 4, 4);
    std::memcpy(&leaf0_.ecx, vendor + 8, 4);
    // Family sits from bit 8, model from bit 4, and the stepping is fixed at 3: family 6, model 15
    // gives 0x6F3. Both values must fit in four bits, as the extended family and model fields are
    // not filled in.
    leaf1_.eax = static_cast<uint32_t>(family) << 8 | static_cast<uint32_t>(model) << 4 | 3u;
    leaf1_.edx = features;
    leaf1_.ecx = ecx;
    leaf1_.ebx = brand;
    ext0_.eax = highestExtended;
    ext1_.edx = extFeatures;
  }
  CpuidRegisters Query(uint32_t leaf) const override {
    switch (leaf) {
      case 0: return leaf0_;
      case 1: return leaf1_;
      case 0x80000000u: return ext0_;
      case 0x80000001u: return ext1_;
      default: return {};
    }
  }

 private:
  CpuidRegisters leaf0_, leaf1_, ext0_, ext1_;
};

struct ClassCase {
  const char* name;
  const char* vendor;
  int family, model;
  uint32_t features, extFeatures;
  ProcessorClass expected;
};
class ProcessorClassTest : public testing::TestWithParam<ClassCase> {};

TEST_P(ProcessorClassTest, FollowsTheFeaturesTheVendorRulesTrust) {
  const ClassCase& c = GetParam();
  const CpuInfo cpu{FakeCpuid(c.vendor, c.family, c.model, c.features, c.extFeatures)};
  EXPECT_EQ(ClassOf(cpu), c.expected);
}

// Several rows differ from a neighbour in one input, which pins down the rule. AMD family 5 with
// the 3DNow bit gives Amd3DNow at model 8 but Mmx at model 5; Cyrix family 6 gives IntegerSimd at
// model 5 but Mmx at model 4. The Athlon row sets both extended bits and shows that integer SIMD
// wins over 3DNow.
INSTANTIATE_TEST_SUITE_P(
    Processors, ProcessorClassTest,
    testing::Values(
        ClassCase{"IntelWithSse2", "GenuineIntel", 6, 15, kMmxBit | kSseBit | kSse2Bit, 0, ProcessorClass::Sse2},
        ClassCase{"IntelWithSse", "GenuineIntel", 6, 8, kMmxBit | kSseBit, 0, ProcessorClass::IntegerSimd},
        ClassCase{"IntelMmxOnly", "GenuineIntel", 5, 4, kMmxBit, 0, ProcessorClass::Mmx},
        // Intel's extended leaf is never read for these features.
        ClassCase{"IntelIgnoresExtendedBits", "GenuineIntel", 6, 1, kMmxBit, kExtIsseBit | k3DNowBit,
                  ProcessorClass::Mmx},
        ClassCase{"AmdK6WithOnly3DNow", "AuthenticAMD", 5, 8, kMmxBit, k3DNowBit, ProcessorClass::Amd3DNow},
        ClassCase{"AmdAthlonIntegerSimdBefore3DNow", "AuthenticAMD", 6, 2, kMmxBit, kExtIsseBit | k3DNowBit,
                  ProcessorClass::IntegerSimd},
        // Family 5 below model 6: the extended leaf is not trusted.
        ClassCase{"AmdK5ExtendedLeafNotTrusted", "AuthenticAMD", 5, 5, kMmxBit, k3DNowBit, ProcessorClass::Mmx},
        ClassCase{"AmdIsBetter", "AMD ISBETTER", 6, 0, kMmxBit, k3DNowBit, ProcessorClass::Amd3DNow},
        ClassCase{"CyrixIntegerSimdOnBit24", "CyrixInstead", 6, 5, kMmxBit, kExtCyrixIsseBit,
                  ProcessorClass::IntegerSimd},
        ClassCase{"CyrixFamily6Model4NotTrusted", "CyrixInstead", 6, 4, kMmxBit, kExtCyrixIsseBit,
                  ProcessorClass::Mmx},
        ClassCase{"CentaurFamily5Model8", "CentaurHauls", 5, 8, kMmxBit, 0, ProcessorClass::Mmx},
        ClassCase{"NoMmx", "GenuineIntel", 4, 8, 0, 0, ProcessorClass::NoMmx},
        ClassCase{"UnknownVendorSse2", "SomeVendor!!", 15, 0, kMmxBit | kSseBit | kSse2Bit, 0,
                  ProcessorClass::Sse2}),
    [](const auto& info) { return std::string(info.param.name); });

struct VendorCase {
  const char* name;
  const char* vendor;
  CpuVendor code;
};
class VendorCodeTest : public testing::TestWithParam<VendorCase> {};

TEST_P(VendorCodeTest, MapsTheVendorString) {
  const CpuInfo cpu{FakeCpuid(GetParam().vendor, 6, 0, 0, 0)};
  EXPECT_EQ(cpu.vendor, GetParam().code);
}

// Each string is exactly 12 characters, which is why the UMC one ends in a space. "GenuineIotel"
// is one letter away from Intel's string and must still map to Other.
INSTANTIATE_TEST_SUITE_P(Vendors, VendorCodeTest,
                         testing::Values(VendorCase{"Amd", "AuthenticAMD", CpuVendor::Amd},
                                         VendorCase{"Intel", "GenuineIntel", CpuVendor::Intel},
                                         VendorCase{"Geode", "Geode By NSC", CpuVendor::Geode},
                                         VendorCase{"Umc", "UMC UMC UMC ", CpuVendor::Umc},
                                         VendorCase{"NexGen", "NexGenDriven", CpuVendor::NexGen},
                                         VendorCase{"Rise", "RiseRiseRise", CpuVendor::Rise},
                                         VendorCase{"TransmetaOld", "TransmetaCPU", CpuVendor::Transmeta},
                                         VendorCase{"Transmeta", "GenuineTMx86", CpuVendor::Transmeta},
                                         VendorCase{"Other", "GenuineIotel", CpuVendor::Other}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CpuInfo, ReadsTheSignatureAndTheIntelHyperThreadingWord) {
  // The argument 8u << 16 becomes EBX of leaf 1, whose bits 16 to 23 hold the logical processor
  // count, hence the 8 expected below. The final 1u sets bit 0 of ECX, the SSE3 flag.
  const CpuInfo cpu{FakeCpuid("GenuineIntel", 15, 2, kMmxBit | kSseBit | kSse2Bit | kHttBit, 0, 0x80000004u,
                              8u << 16, 1u)};
  EXPECT_EQ(cpu.family, 15);
  EXPECT_EQ(cpu.model, 2);
  EXPECT_EQ(cpu.stepping, 3);
  EXPECT_EQ(cpu.hyperThreading, 1);
  EXPECT_EQ(cpu.logicalProcessors, 8);
  EXPECT_EQ(cpu.Feature(kFeatureSse3), 1);
  EXPECT_EQ(cpu.Feature(kFeatureSse2), 1);
  EXPECT_EQ(cpu.Feature(6), 0);
  EXPECT_EQ(cpu.Feature(-1), 0);
  // The highest extended leaf was given as 0x80000004, so that leaf itself still counts as
  // available and the next one does not.
  EXPECT_TRUE(cpu.ExtendedLeafAvailable(0x80000004u));
  EXPECT_FALSE(cpu.ExtendedLeafAvailable(0x80000005u));
}

// Members installed per class, as "slot=member" for the slots that differ
// from the default set.
std::map<DspSlot, KernelMember> MembersOf(const char* vendor, int family, int model, uint32_t features,
                                          uint32_t ext, uint32_t idctPrecision) {
  DspTable table;
  SetUpDspTable(table, CpuInfo{FakeCpuid(vendor, family, model, features, ext)}, idctPrecision);
  std::map<DspSlot, KernelMember> m;
  // One entry is made for each slot, so callers can use at() without meeting a missing key.
  for (int s = 0; s < kDspSlots; ++s) m[static_cast<DspSlot>(s)] = table.members[static_cast<size_t>(s)];
  return m;
}

TEST(DspTable, Sse2ProcessorWithPrecisionOneGetsSse2DequantAndBrightnessButScalarIdct) {
  DspTable table;
  SetUpDspTable(table, CpuInfo{FakeCpuid("GenuineIntel", 6, 15, kMmxBit | kSseBit | kSse2Bit, 0)}, 1);
  EXPECT_TRUE(table.simd);
  EXPECT_EQ(table.Member(DspSlot::DequantH263Inter), KernelMember::Sse2);
  EXPECT_EQ(table.Member(DspSlot::DequantH263Intra), KernelMember::Sse2);
  // An Sse2 processor does not get SSE2 members throughout: this slot and the horizontal
  // interpolation stay with MMX.
  EXPECT_EQ(table.Member(DspSlot::DequantMpegInter), KernelMember::Mmx);
  EXPECT_EQ(table.Member(DspSlot::Interp8x8Full), KernelMember::Sse2);
  EXPECT_EQ(table.Member(DspSlot::Interp8x8H), KernelMember::Mmx);
  EXPECT_EQ(table.Member(DspSlot::AdjustBrightnessContrast), KernelMember::Sse2);
  EXPECT_EQ(table.Member(DspSlot::PredictChromaPair), KernelMember::TableDriven);
  EXPECT_EQ(table.Member(DspSlot::GmcInterpolation), KernelMember::Fixed);
  // The member label and the function pointer are separate fields of the table, so the pointer is
  // checked on its own.
  EXPECT_EQ(table.adjustBrightnessContrast, &AdjustBrightnessContrastStepsSse2);
  for (DspSlot s : {DspSlot::IdctTransform, DspSlot::IdctStoreClamped, DspSlot::IdctStoreInt16})
    EXPECT_EQ(table.Member(s), KernelMember::Scalar);
}

struct IdctCase {
  const char* name;
  const char* vendor;
  int family, model;
  uint32_t features, ext;
  uint32_t precision;
  KernelMember transform, clamped, int16;
};
class IdctGroupTest : public testing::TestWithParam<IdctCase> {};

TEST_P(IdctGroupTest, FollowsTheProcessorAndThePrecision) {
  const IdctCase& c = GetParam();
  const auto m = MembersOf(c.vendor, c.family, c.model, c.features, c.ext, c.precision);
  EXPECT_EQ(m.at(DspSlot::IdctTransform), c.transform) << MemberName(m.at(DspSlot::IdctTransform));
  EXPECT_EQ(m.at(DspSlot::IdctStoreClamped), c.clamped) << MemberName(m.at(DspSlot::IdctStoreClamped));
  EXPECT_EQ(m.at(DspSlot::IdctStoreInt16), c.int16) << MemberName(m.at(DspSlot::IdctStoreInt16));
}

constexpr uint32_t kSse2Cpu = kMmxBit | kSseBit | kSse2Bit;
// The first two rows describe the same processor and differ only in precision: 0 selects the SIMD
// group, 1 the scalar one. The Sse and 3DNow rows show that the group can be mixed, with a
// transform of their own next to an MMX clamped store. A processor with MMX alone gets the scalar
// group even at precision 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdctGroupTest,
    testing::Values(
        IdctCase{"Sse2Precise", "GenuineIntel", 6, 15, kSse2Cpu, 0, 0, KernelMember::Sse2, KernelMember::Sse2,
                 KernelMember::Simd},
        IdctCase{"Sse2Float", "GenuineIntel", 6, 15, kSse2Cpu, 0, 1, KernelMember::Scalar, KernelMember::Scalar,
                 KernelMember::Scalar},
        IdctCase{"Sse", "GenuineIntel", 6, 8, kMmxBit | kSseBit, 0, 0, KernelMember::Sse, KernelMember::Mmx,
                 KernelMember::Simd},
        IdctCase{"K6With3DNow", "AuthenticAMD", 5, 8, kMmxBit, k3DNowBit, 0, KernelMember::Amd3DNow,
                 KernelMember::Mmx, KernelMember::Simd},
        IdctCase{"MmxOnly", "GenuineIntel", 5, 4, kMmxBit, 0, 0, KernelMember::Scalar, KernelMember::Scalar,
                 KernelMember::Scalar},
        IdctCase{"NoMmx", "GenuineIntel", 4, 8, 0, 0, 0, KernelMember::Scalar, KernelMember::Scalar,
                 KernelMember::Scalar}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DspTable, ThreeDNowClassKeepsTheMmxInverseQuantisationMembers) {
  // This is the same processor as the K6With3DNow case, where the 3DNow class does change the IDCT
  // transform; here the other kernels are looked at.
  const auto m = MembersOf("AuthenticAMD", 5, 8, kMmxBit, k3DNowBit, 1);
  for (DspSlot s : {DspSlot::DequantH263Inter, DspSlot::DequantMpegInter, DspSlot::DequantH263Intra,
                    DspSlot::DequantMpegIntra, DspSlot::AdjustBrightnessContrast})
    EXPECT_EQ(m.at(s), KernelMember::Mmx) << static_cast<int>(s);
}

TEST(DspTable, ProcessorWithoutMmxGetsPlainMembersInEverySlotThatHasOne) {
  DspTable table;
  SetUpDspTable(table, CpuInfo{FakeCpuid("GenuineIntel", 4, 8, 0, 0)}, 0);
  EXPECT_FALSE(table.simd);
  EXPECT_EQ(table.adjustBrightnessContrast, &AdjustBrightnessContrastScalar);
  for (int s = 0; s < kDspSlots; ++s) {
    const auto slot = static_cast<DspSlot>(s);
    // The range test relies on the interpolation slots standing next to each other in the enum,
    // from Interp8x8Full to Interp8x8HV. A slot added between them would be expected to hold Mmx.
    const bool interpolationSet = slot >= DspSlot::Interp8x8Full && slot <= DspSlot::Interp8x8HV;
    const KernelMember expected =
        interpolationSet ? KernelMember::Mmx : slot == DspSlot::GmcInterpolation ? KernelMember::Fixed
                                                                                 : KernelMember::Scalar;
    EXPECT_EQ(table.Member(slot), expected) << "slot " << s << " holds " << MemberName(table.Member(slot));
  }
}

TEST(DspTable, TheIdctPrecisionOptionSwitchesTheGroupOfARunningCore) {
  const CpuInfo sse2{FakeCpuid("GenuineIntel", 6, 15, kSse2Cpu, 0)};
  Mpeg4DecoderCore core(sse2);
  EXPECT_EQ(core.dsp.Member(DspSlot::IdctTransform), KernelMember::Sse2);
  // Only the IDCT slots may follow the option; the dequantiser checked below must stay on SSE2.
  core.SetIdctPrecision(1);
  EXPECT_EQ(core.dsp.Member(DspSlot::IdctTransform), KernelMember::Scalar);
  EXPECT_EQ(core.dsp.Member(DspSlot::IdctStoreInt16), KernelMember::Scalar);
  EXPECT_EQ(core.dsp.Member(DspSlot::DequantH263Inter), KernelMember::Sse2);
  // Going back to 0 brings SSE2 back without the processor being passed in again, so the core must
  // still know what it was built with.
  core.SetIdctPrecision(0);
  EXPECT_EQ(core.dsp.Member(DspSlot::IdctStoreClamped), KernelMember::Sse2);
}

TEST(DspTable, ACpuMaskWithoutSse2ForcesThePlainMembers) {
  const uint32_t previous = cpu::SetCpuMask(0);
  const CpuInfo lowered = DetectCpuInfo();
  // The mask goes back as soon as detection is done, so the tests that run later see the real
  // processor; lowered keeps the masked result for the checks below.
  cpu::SetCpuMask(previous);
  EXPECT_EQ(ClassOf(lowered), ProcessorClass::NoMmx);
  DspTable table;
  SetUpDspTable(table, lowered, 0);
  EXPECT_EQ(table.Member(DspSlot::IdctTransform), KernelMember::Scalar);
  EXPECT_EQ(table.Member(DspSlot::DequantH263Inter), KernelMember::Scalar);
}

struct AdjustCase {
  const char* name;
  bool steps;  // the 1/64-step member, else the scalar one
  int32_t offset;
  double factor;
  uint8_t in, out;
};
class BrightnessContrastTest : public testing::TestWithParam<AdjustCase> {};

TEST_P(BrightnessContrastTest, MapsTheSample) {
  const AdjustCase& c = GetParam();
  const AdjustBrightnessContrastFn f = c.steps ? AdjustBrightnessContrastSteps : AdjustBrightnessContrastScalar;
  // The destination is one byte longer than the two rows of 16, and that last byte must keep its
  // 0xA5 fill.
  uint8_t src[2 * 16], dst[2 * 16 + 1];
  std::memset(src, c.in, sizeof src);
  std::memset(dst, 0xA5, sizeof dst);
  f(dst, src, 16, 16, -2, c.offset, c.factor);  // a negative height counts as its magnitude
  for (int i = 0; i < 32; ++i) ASSERT_EQ(dst[i], c.out) << i;
  EXPECT_EQ(dst[32], 0xA5);
}

// The rows fit (in - 128) * factor + 128 + offset, clamped to 0..255 with the fraction cut off.
// Factor 0.5 on 255 gives 63.5 + 128 = 191.5, so 191; factor 2 on 200 gives 272, so 255. With
// factor 129/128 and sample 10, the scalar member gets about 9.08 and returns 9, while the steps
// member cuts 64.5 steps down to 64 and returns 10.
INSTANTIATE_TEST_SUITE_P(
    Samples, BrightnessContrastTest,
    testing::Values(AdjustCase{"NeutralScalar", false, 0, 1.0, 77, 77}, AdjustCase{"NeutralSteps", true, 0, 1.0, 77, 77},
                    AdjustCase{"OffsetClampsHigh", false, 20, 1.0, 250, 255},
                    AdjustCase{"OffsetAdds", true, 20, 1.0, 10, 30},
                    AdjustCase{"DoubleClampsLow", true, 0, 2.0, 0, 0},
                    AdjustCase{"DoubleClampsHigh", true, 0, 2.0, 200, 255},
                    AdjustCase{"DoubleSteps", true, 0, 2.0, 130, 132},
                    AdjustCase{"HalfScalarLow", false, 0, 0.5, 0, 64},
                    AdjustCase{"HalfScalarHighTruncates", false, 0, 0.5, 255, 191},
                    // The steps member quantises the factor to 1/64: 129/128 acts as 1.0.
                    AdjustCase{"StepsQuantiseTheFactor", true, 0, 129 / 128.0, 10, 10},
                    AdjustCase{"ScalarKeepsTheExactFactor", false, 0, 129 / 128.0, 10, 9}),
    [](const auto& info) { return std::string(info.param.name); });

// The SSE2 member against its plain twin: random samples, every setting
// class, widths that are and are not multiples of 16, guard bytes after
// each destination row block.
TEST(BrightnessContrast, TheSse2MemberEqualsThePlainStepsMember) {
  // The SSE2 member may only run where the processor has those instructions.
  if (!(cpu::CpuFlags() & cpu::kSSE2)) GTEST_SKIP() << "no SSE2";
  std::mt19937 rng(7);
  // Widths 17, 31 and 200 leave 1, 15 and 8 samples after the last full block of 16, so the code
  // for the row's end is compared too.
  for (int32_t width : {16, 17, 31, 48, 176, 200}) {
    // The first entry spells out std::pair so that the list's element type can be deduced; the
    // bare braces after it could not supply it.
    for (auto [offset, factor] : {std::pair{0, 1.0}, {20, 1.0}, {-200, 0.5}, {127, 3.99}, {-128, 2.0}, {5, 0.0}}) {
      const int32_t height = 5;
      // Source rows carry 13 extra bytes while destination rows are packed at width, so a member
      // that mixed up the two strides would give a different result.
      const ptrdiff_t stride = width + 13;
      std::vector<uint8_t> src(size_t(stride) * height);
      for (uint8_t& b : src) b = static_cast<uint8_t>(rng());
      // simd starts as a copy of plain, guard bytes included. Comparing the whole vectors
      // therefore also catches a write past the last row by just one of the members.
      std::vector<uint8_t> plain(size_t(width) * height + 16, 0xC3), simd(plain);
      AdjustBrightnessContrastSteps(plain.data(), src.data(), stride, width, height, offset, factor);
      AdjustBrightnessContrastStepsSse2(simd.data(), src.data(), stride, width, height, offset, factor);
      EXPECT_EQ(simd, plain) << "adjust_brightness_contrast sse2 width=" << width << " offset=" << offset
                             << " factor=" << factor;
    }
  }
}

// Height -4 processes four rows in every member; the fifth stays untouched.
TEST(BrightnessContrast, NegativeHeightProcessesItsMagnitude) {
  for (const AdjustBrightnessContrastFn f :
       {AdjustBrightnessContrastScalar, AdjustBrightnessContrastSteps, AdjustBrightnessContrastStepsSse2}) {
    uint8_t src[5 * 16], dst[5 * 16];
    std::memset(src, 100, sizeof src);
    std::memset(dst, 0x5A, sizeof dst);
    f(dst, src, 16, 16, -4, 20, 1.0);
    // Factor 1.0 leaves the sample as it is, so the offset alone gives 100 + 20 = 120.
    for (int i = 0; i < 4 * 16; ++i) ASSERT_EQ(dst[i], 120) << i;
    for (int i = 4 * 16; i < 5 * 16; ++i) ASSERT_EQ(dst[i], 0x5A) << i;
  }
}

TEST(BrightnessContrast, HeightZeroWritesNothing) {
  uint8_t src[16] = {}, dst[16];
  std::memset(dst, 0x5A, sizeof dst);
  // Offset 10 and factor 1.5 would turn the zero samples into -54, clamped to 0, so a stray write
  // would show against the 0x5A fill.
  AdjustBrightnessContrastScalar(dst, src, 16, 16, 0, 10, 1.5);
  AdjustBrightnessContrastSteps(dst, src, 16, 16, 0, 10, 1.5);
  AdjustBrightnessContrastStepsSse2(dst, src, 16, 16, 0, 10, 1.5);
  for (uint8_t d : dst) EXPECT_EQ(d, 0x5A);
}

}  // namespace
}  // namespace mpeg4dec_test
