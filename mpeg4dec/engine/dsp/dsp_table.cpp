#include "mpeg4dec/engine/dsp/dsp_table.h"

#include "mpeg4dec/colorconv/yuv_to_rgb_tables.h"
#include "mpeg4dec/engine/dsp/block_add.h"
#include "mpeg4dec/engine/dsp/dequant.h"
#include "mpeg4dec/engine/dsp/field_prediction.h"
#include "mpeg4dec/engine/dsp/gmc_kernels.h"
#include "mpeg4dec/engine/dsp/half_sample.h"
#include "mpeg4dec/engine/dsp/idct.h"
#include "mpeg4dec/engine/dsp/overlapped_block.h"
#include "mpeg4dec/engine/dsp/quarter_sample.h"
#include "platform/cpu/cpu.h"

namespace mpeg4dec {

namespace {

void Set(DspTable& t, DspSlot slot, KernelMember m) { t.members[static_cast<size_t>(slot)] = m; }

constexpr DspSlot kDequantSlots[] = {DspSlot::DequantH263Inter, DspSlot::DequantMpegInter, DspSlot::DequantH263Intra,
                                     DspSlot::DequantMpegIntra, DspSlot::DequantH263FromIndex};
constexpr DspSlot kPredictionSlots[] = {DspSlot::PredictBlock8x8,      DspSlot::PredictBlock16x16,
                                        DspSlot::PredictBlock,         DspSlot::ObmcBlock8x8Rounding1,
                                        DspSlot::ObmcBlock8x8Rounding0, DspSlot::AddResidualMacroblock};
constexpr DspSlot kAverageSlots[] = {DspSlot::ClearCoefficientBlock, DspSlot::AverageBlock8x8, DspSlot::AverageBlock16x16,
                                     DspSlot::AverageAddBlock8x8, DspSlot::AverageAddBlock16x16};

// The members installed before the processor's class replaces some.
void InstallDefaults(DspTable& t) {
  t.members.fill(KernelMember::Mmx);
  Set(t, DspSlot::PredictChromaPair, KernelMember::TableDriven);
  Set(t, DspSlot::GmcInterpolation, KernelMember::Fixed);
}

void InstallBrightnessContrast(DspTable& t, KernelMember m, bool sse2) {
  Set(t, DspSlot::AdjustBrightnessContrast, m);
  // The MMX member computes what the SSE2 one does: both run the plain
  // twin, or the SSE2 code on a processor that has it.
  if (m == KernelMember::Scalar) t.adjustBrightnessContrast = AdjustBrightnessContrastScalar;
  else t.adjustBrightnessContrast = sse2 ? AdjustBrightnessContrastStepsSse2 : AdjustBrightnessContrastSteps;
}

// The plain member for slots holding the scalar member, else the SSE2 twin
// where the processor has SSE2 (MMX members compute what the plain ones do).
template <typename Fn>
Fn Pick(const DspTable& t, DspSlot slot, bool sse2, Fn plain, Fn simd) {
  return t.Member(slot) != KernelMember::Scalar && sse2 ? simd : plain;
}

void InstallKernels(DspTable& t, bool sse2) {
  t.clearCoefficientBlock =
      Pick(t, DspSlot::ClearCoefficientBlock, sse2, ClearCoefficientBlockPlain, ClearCoefficientBlockSse2);
  t.dequantH263Inter = Pick(t, DspSlot::DequantH263Inter, sse2, DequantH263InterPlain, DequantH263InterSse2);
  t.dequantMpegInter = Pick(t, DspSlot::DequantMpegInter, sse2, DequantMpegInterPlain, DequantMpegInterSse2);
  t.dequantH263Intra = Pick(t, DspSlot::DequantH263Intra, sse2, DequantH263IntraPlain, DequantH263IntraSse2);
  t.dequantMpegIntra = Pick(t, DspSlot::DequantMpegIntra, sse2, DequantMpegIntraPlain, DequantMpegIntraSse2);
  // Short-header intra blocks only: the plain member is all there is.
  t.dequantH263FromIndex = DequantH263FromIndexPlain;
  t.predictBlock8x8 = Pick(t, DspSlot::PredictBlock8x8, sse2, PredictBlock8x8Plain, PredictBlock8x8Sse2);
  t.predictBlock16x16 = Pick(t, DspSlot::PredictBlock16x16, sse2, PredictBlock16x16Plain, PredictBlock16x16Sse2);
  t.predictBlock = Pick(t, DspSlot::PredictBlock, sse2, PredictBlockPlain, PredictBlockSse2);
  t.predictChromaPair = Pick(t, DspSlot::PredictChromaPair, sse2, PredictChromaPairPlain, PredictChromaPairSse2);
  t.addResidualMacroblock =
      Pick(t, DspSlot::AddResidualMacroblock, sse2, AddResidualMacroblockPlain, AddResidualMacroblockSse2);
  t.interp8x8 = {Pick(t, DspSlot::Interp8x8Full, sse2, Interp8x8FullPlain, Interp8x8FullSse2),
                 Pick(t, DspSlot::Interp8x8H, sse2, Interp8x8HPlain, Interp8x8HSse2),
                 Pick(t, DspSlot::Interp8x8V, sse2, Interp8x8VPlain, Interp8x8VSse2),
                 Pick(t, DspSlot::Interp8x8HV, sse2, Interp8x8HVPlain, Interp8x8HVSse2)};
  t.averageBlock8x8 = Pick(t, DspSlot::AverageBlock8x8, sse2, AverageBlock8x8Plain, AverageBlock8x8Sse2);
  t.averageBlock16x16 = Pick(t, DspSlot::AverageBlock16x16, sse2, AverageBlock16x16Plain, AverageBlock16x16Sse2);
  t.averageAddBlock8x8 = Pick(t, DspSlot::AverageAddBlock8x8, sse2, AverageAddBlock8x8Plain, AverageAddBlock8x8Sse2);
  t.averageAddBlock16x16 =
      Pick(t, DspSlot::AverageAddBlock16x16, sse2, AverageAddBlock16x16Plain, AverageAddBlock16x16Sse2);
  // The quarter-sample and field kernels follow the half-sample block slot.
  t.predictQuarterPel = Pick(t, DspSlot::PredictBlock, sse2, PredictQuarterPelPlain, PredictQuarterPelSse2);
  t.interpolateQuarterPelTiles =
      Pick(t, DspSlot::PredictBlock, sse2, InterpolateQuarterPelTilesPlain, InterpolateQuarterPelTilesSse2);
  t.predictFieldBlock16x8 = Pick(t, DspSlot::PredictBlock, sse2, PredictFieldBlock16x8Plain, PredictFieldBlock16x8Sse2);
  t.predictFieldBlock16x8QuarterPel = Pick(t, DspSlot::PredictBlock, sse2, PredictFieldBlock16x8QuarterPelPlain,
                                           PredictFieldBlock16x8QuarterPelSse2);
  t.predictFieldChroma8x4 = Pick(t, DspSlot::PredictBlock, sse2, PredictFieldChroma8x4Plain, PredictFieldChroma8x4Sse2);
  t.predictFieldMacroblock =
      Pick(t, DspSlot::PredictBlock, sse2, PredictFieldMacroblockPlain, PredictFieldMacroblockSse2);
  // Above SSE2 where the processor and the CPU mask allow: the same results.
  if (t.predictQuarterPel == PredictQuarterPelSse2 && (cpu::CpuFlags() & cpu::kSSSE3)) {
    t.predictQuarterPel = PredictQuarterPelSsse3;
    t.interpolateQuarterPelTiles = InterpolateQuarterPelTilesSsse3;
    t.predictFieldBlock16x8QuarterPel = PredictFieldBlock16x8QuarterPelSsse3;
    if (cpu::CpuFlags() & cpu::kAVX2) {
      t.predictQuarterPel = PredictQuarterPelAvx2;
      t.interpolateQuarterPelTiles = InterpolateQuarterPelTilesAvx2;
    }
  }
  // Every member weighs with the standard matrices: the slots' members differ
  // only in speed.
  t.obmcBlock8x8 = {Pick(t, DspSlot::ObmcBlock8x8Rounding0, sse2, ObmcBlock8x8Rounding0Plain, ObmcBlock8x8Rounding0Sse2),
                    Pick(t, DspSlot::ObmcBlock8x8Rounding1, sse2, ObmcBlock8x8Rounding1Plain, ObmcBlock8x8Rounding1Sse2)};
}

}  // namespace

ProcessorClass ClassOf(const CpuInfo& cpu) {
  if (cpu.sse2) return ProcessorClass::Sse2;
  if (cpu.integerSimd) return ProcessorClass::IntegerSimd;
  if (cpu.amd3DNow) return ProcessorClass::Amd3DNow;
  if (cpu.mmx) return ProcessorClass::Mmx;
  return ProcessorClass::NoMmx;
}

void SetUpDspTable(DspTable& t, const CpuInfo& cpu, uint32_t idctPrecision) {
  t.simd = false;
  InstallDefaults(t);
  InstallBrightnessContrast(t, KernelMember::Mmx, cpu.sse2);
  switch (ClassOf(cpu)) {
    case ProcessorClass::Sse2:
      t.simd = true;
      Set(t, DspSlot::DequantH263Inter, KernelMember::Sse2);
      Set(t, DspSlot::DequantH263Intra, KernelMember::Sse2);
      Set(t, DspSlot::Interp8x8Full, KernelMember::Sse2);
      InstallBrightnessContrast(t, KernelMember::Sse2, cpu.sse2);
      break;
    case ProcessorClass::IntegerSimd:
    case ProcessorClass::Mmx:
    // The 3DNow! inverse-quantisation members need instructions such a
    // processor may lack; the MMX members it keeps run everywhere.
    case ProcessorClass::Amd3DNow:
      t.simd = true;
      break;
    case ProcessorClass::NoMmx:
      for (DspSlot s : kDequantSlots) Set(t, s, KernelMember::Scalar);
      for (DspSlot s : kPredictionSlots) Set(t, s, KernelMember::Scalar);
      Set(t, DspSlot::PredictChromaPair, KernelMember::Scalar);
      // No MMX member can run here: the plain twins of the clears and
      // averages take their slots.
      for (DspSlot s : kAverageSlots) Set(t, s, KernelMember::Scalar);
      InstallBrightnessContrast(t, KernelMember::Scalar, false);
      break;
  }
  InstallKernels(t, cpu.sse2);
  BuildYuvToRgbTables();
  // The slot's one member, run as the plain kernels, which evaluate every
  // sample in full, or on SSE2 as their twins, which step the positions of
  // blocks inside the picture with the same results.
  t.gmcLuma = cpu.sse2 ? kGmcLumaKernelsSse2 : kGmcLumaKernels;
  t.gmcChroma = cpu.sse2 ? kGmcChromaKernelsSse2 : kGmcChromaKernels;
  SelectIdctGroup(t, cpu, idctPrecision);
}

void SelectIdctGroup(DspTable& t, const CpuInfo& cpu, uint32_t idctPrecision) {
  KernelMember transform = KernelMember::Scalar, clamped = KernelMember::Scalar, int16 = KernelMember::Scalar;
  if (idctPrecision == 0) {
    if (cpu.sse2) {
      transform = clamped = KernelMember::Sse2;
      int16 = KernelMember::Simd;
    } else if (cpu.integerSimd) {
      transform = KernelMember::Sse;
      clamped = KernelMember::Mmx;
      int16 = KernelMember::Simd;
    } else if (cpu.amd3DNow) {
      transform = KernelMember::Amd3DNow;
      clamped = KernelMember::Mmx;
      int16 = KernelMember::Simd;
    }
  }
  Set(t, DspSlot::IdctTransform, transform);
  Set(t, DspSlot::IdctStoreClamped, clamped);
  Set(t, DspSlot::IdctStoreInt16, int16);
  if (transform == KernelMember::Scalar) {
    // The exact family's SSE2 twin gives the scalar member's results.
    t.idctTransform = cpu.sse2 ? IdctRowPassExactSse2 : IdctRowPassExact;
    t.idctStoreClamped = cpu.sse2 ? IdctStoreClampedExactSse2 : IdctStoreClampedExact;
    t.idctStoreInt16 = cpu.sse2 ? IdctStoreInt16ExactSse2 : IdctStoreInt16Exact;
    t.idctDcStoreClamped = cpu.sse2 ? IdctDcStoreClampedExactSse2 : IdctDcStoreClampedExact;
    t.idctDcStoreInt16 = IdctDcStoreInt16Exact;
    t.idctTransform4x4 = cpu.sse2 ? IdctRowPassExact4x4Sse2 : IdctRowPassExact4x4;
    t.idctStoreClamped4x4 = cpu.sse2 ? IdctStoreClampedExact4x4Sse2 : IdctStoreClampedExact;
    t.idctStoreInt16_4x4 = cpu.sse2 ? IdctStoreInt16Exact4x4Sse2 : IdctStoreInt16Exact;
    t.idctStoreAdd = cpu.sse2 ? IdctStoreAddExactSse2 : IdctStoreAddExact;
    t.idctDcStoreAdd = cpu.sse2 ? IdctDcStoreAddExactSse2 : IdctDcStoreAddExact;
    t.idctStoreAdd4x4 = cpu.sse2 ? IdctStoreAddExact4x4Sse2 : IdctStoreAddExact;
  } else if (cpu.sse2) {
    t.idctTransform = IdctTransformFastSse2;
    t.idctStoreClamped = IdctStoreClampedFastSse2;
    t.idctStoreInt16 = IdctStoreInt16FastSse2;
    t.idctStoreAdd = IdctStoreAddFastSse2;
    t.idctTransform4x4 = IdctTransformFast4x4Sse2;
  } else {
    // The SSE and 3DNow! transforms are not built: their processors run the
    // plain emulation of the SSE2 member.
    t.idctTransform = IdctTransformFastPlain;
    t.idctStoreClamped = IdctStoreClampedFastPlain;
    t.idctStoreInt16 = IdctStoreInt16FastPlain;
    t.idctStoreAdd = IdctStoreAddFastPlain;
    t.idctTransform4x4 = IdctTransformFast4x4Plain;
  }
  if (transform != KernelMember::Scalar) {
    // The fast family's transform finishes the block: its stores serve the
    // 4x4 corner as they are.
    t.idctDcStoreClamped = IdctDcStoreClampedFast;
    t.idctDcStoreInt16 = IdctDcStoreInt16Fast;
    t.idctStoreClamped4x4 = t.idctStoreClamped;
    t.idctStoreInt16_4x4 = t.idctStoreInt16;
    t.idctDcStoreAdd = IdctDcStoreAddFast;
    t.idctStoreAdd4x4 = t.idctStoreAdd;
  }
}

const char* MemberName(KernelMember m) {
  switch (m) {
    case KernelMember::None: return "none";
    case KernelMember::Scalar: return "scalar";
    case KernelMember::Mmx: return "mmx";
    case KernelMember::Sse: return "sse";
    case KernelMember::Sse2: return "sse2";
    case KernelMember::Amd3DNow: return "3dnow";
    case KernelMember::Simd: return "simd";
    case KernelMember::TableDriven: return "table-driven";
    case KernelMember::Fixed: return "fixed";
  }
  return "?";
}

}  // namespace mpeg4dec
