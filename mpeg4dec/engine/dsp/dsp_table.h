#pragma once
// The decoder core's kernel table: which member of each kernel every slot
// holds, chosen once per core from the processor's class, and the function
// pointers callers go through. The inverse-DCT group is chosen again when
// the IDCT precision option changes. Members named after an instruction
// set the build does not use (MMX, 3DNow!) run the plain or SSE2 twins that
// give the same results.

#include <array>
#include <cstdint>

#include "mpeg4dec/engine/dsp/brightness_contrast.h"
#include "mpeg4dec/engine/dsp/cpu_info.h"
#include "mpeg4dec/engine/dsp/idct.h"
#include "mpeg4dec/engine/dsp/kernel_types.h"

namespace mpeg4dec {

enum class DspSlot : int {
  ClearCoefficientBlock,
  DequantH263Inter,
  DequantMpegInter,
  DequantH263Intra,
  DequantMpegIntra,
  DequantH263FromIndex,
  PredictBlock8x8,
  PredictBlock16x16,
  PredictBlock,
  PredictChromaPair,
  ObmcBlock8x8Rounding1,
  ObmcBlock8x8Rounding0,
  AddResidualMacroblock,
  Interp8x8Full,
  Interp8x8H,
  Interp8x8V,
  Interp8x8HV,
  AverageBlock8x8,
  AverageBlock16x16,
  AverageAddBlock8x8,
  AverageAddBlock16x16,
  AdjustBrightnessContrast,
  GmcInterpolation,
  IdctTransform,
  IdctStoreClamped,
  IdctStoreInt16,
  Count,
};
constexpr int kDspSlots = static_cast<int>(DspSlot::Count);

// Which member of a kernel a slot holds.
enum class KernelMember : uint8_t {
  None,
  Scalar,
  Mmx,
  Sse,
  Sse2,
  Amd3DNow,
  Simd,         // one member serving every SIMD class
  TableDriven,  // calls the 8x8 interpolation set
  Fixed,        // the same member on every processor
};

enum class ProcessorClass { Sse2, IntegerSimd, Amd3DNow, Mmx, NoMmx };

ProcessorClass ClassOf(const CpuInfo& cpu);

struct DspTable {
  std::array<KernelMember, kDspSlots> members{};
  // Set for every class with MMX: the output path leaves the processor's
  // multimedia state clean after conversion.
  bool simd = false;
  AdjustBrightnessContrastFn adjustBrightnessContrast = nullptr;

  // The kernels of the slots (kernel_types.h). A slot whose member is named
  // after MMX runs the SSE2 twin on a processor with SSE2, else the plain one.
  ClearCoefficientBlockFn clearCoefficientBlock = nullptr;
  DequantInterFn dequantH263Inter = nullptr;
  DequantInterFn dequantMpegInter = nullptr;
  DequantIntraFn dequantH263Intra = nullptr;
  DequantIntraFn dequantMpegIntra = nullptr;
  DequantFromIndexFn dequantH263FromIndex = nullptr;
  PredictBlockFn predictBlock8x8 = nullptr;
  PredictBlockFn predictBlock16x16 = nullptr;
  PredictBlockFn predictBlock = nullptr;
  PredictChromaPairFn predictChromaPair = nullptr;
  AddResidualMacroblockFn addResidualMacroblock = nullptr;
  // Interp8x8Full, Interp8x8H, Interp8x8V, Interp8x8HV: indexed
  // 2 * verticalHalf + horizontalHalf.
  std::array<Interp8x8Fn, 4> interp8x8{};
  AverageBlockFn averageBlock8x8 = nullptr;
  AverageBlockFn averageBlock16x16 = nullptr;
  AverageAddBlockFn averageAddBlock8x8 = nullptr;
  AverageAddBlockFn averageAddBlock16x16 = nullptr;
  // Quarter-sample and field prediction (no slot of their own: chosen like
  // the half-sample kernels) and the overlapped block, indexed by the
  // rounding control (slots ObmcBlock8x8Rounding0 and ObmcBlock8x8Rounding1).
  PredictQuarterPelFn predictQuarterPel = nullptr;
  QuarterPelTilesFn interpolateQuarterPelTiles = nullptr;
  PredictFieldBlockFn predictFieldBlock16x8 = nullptr;
  PredictFieldBlockFn predictFieldBlock16x8QuarterPel = nullptr;
  PredictFieldChromaFn predictFieldChroma8x4 = nullptr;
  PredictFieldMacroblockFn predictFieldMacroblock = nullptr;
  std::array<ObmcBlockFn, 2> obmcBlock8x8{};
  // The global-motion kernels (slot GmcInterpolation), indexed by the VOP's
  // number of warping points: luma for 0..4 points, then chroma.
  std::array<GmcLumaFn, 5> gmcLuma{};
  std::array<GmcChromaFn, 5> gmcChroma{};
  // The IDCT group: both stores belong to the transform's family.
  IdctTransformFn idctTransform = nullptr;
  IdctStoreClampedFn idctStoreClamped = nullptr;
  IdctStoreInt16Fn idctStoreInt16 = nullptr;
  // Shorter paths of the same family for sparse blocks (IdctExtent, idct.h),
  // with its results: a DC-only block needs only a store, which reads the
  // coefficient itself; a block within the top-left 4x4 corner its own
  // transform and stores.
  IdctStoreClampedFn idctDcStoreClamped = nullptr;
  IdctStoreInt16Fn idctDcStoreInt16 = nullptr;
  IdctTransformFn idctTransform4x4 = nullptr;
  IdctStoreClampedFn idctStoreClamped4x4 = nullptr;
  IdctStoreInt16Fn idctStoreInt16_4x4 = nullptr;
  // The int16 stores' results added to a prediction (idct.h), for the full,
  // DC-only and 4x4 paths of the group's family.
  IdctStoreAddFn idctStoreAdd = nullptr;
  IdctStoreAddFn idctDcStoreAdd = nullptr;
  IdctStoreAddFn idctStoreAdd4x4 = nullptr;

  KernelMember Member(DspSlot slot) const { return members[static_cast<size_t>(slot)]; }
};

// The inverse DCT of `block` (transformed in place) into 8x8 samples or
// residuals, by the path its extent allows.
inline void IdctToSamples(const DspTable& t, IdctExtent extent, int16_t* block, uint8_t* dst, ptrdiff_t stride) {
  if (extent == IdctExtent::DcOnly) {
    t.idctDcStoreClamped(block, dst, stride);
  } else if (extent == IdctExtent::TopLeft4x4) {
    t.idctTransform4x4(block);
    t.idctStoreClamped4x4(block, dst, stride);
  } else {
    t.idctTransform(block);
    t.idctStoreClamped(block, dst, stride);
  }
}
inline void IdctToResidual(const DspTable& t, IdctExtent extent, int16_t* block, int16_t* dst,
                           ptrdiff_t strideElements) {
  if (extent == IdctExtent::DcOnly) {
    t.idctDcStoreInt16(block, dst, strideElements);
  } else if (extent == IdctExtent::TopLeft4x4) {
    t.idctTransform4x4(block);
    t.idctStoreInt16_4x4(block, dst, strideElements);
  } else {
    t.idctTransform(block);
    t.idctStoreInt16(block, dst, strideElements);
  }
}

// The same residual added to the 8x8 prediction at pred into the samples at
// dst (pred may be dst), clamped to bytes.
inline void IdctAddToPrediction(const DspTable& t, IdctExtent extent, int16_t* block, const uint8_t* pred,
                                ptrdiff_t predStride, uint8_t* dst, ptrdiff_t stride) {
  if (extent == IdctExtent::DcOnly) {
    t.idctDcStoreAdd(block, pred, predStride, dst, stride);
  } else if (extent == IdctExtent::TopLeft4x4) {
    t.idctTransform4x4(block);
    t.idctStoreAdd4x4(block, pred, predStride, dst, stride);
  } else {
    t.idctTransform(block);
    t.idctStoreAdd(block, pred, predStride, dst, stride);
  }
}

// Fills every slot for the processor (and the converter's tables), then
// the IDCT group.
void SetUpDspTable(DspTable& table, const CpuInfo& cpu, uint32_t idctPrecision);
// The three IDCT slots: SIMD members only with precision 0.
void SelectIdctGroup(DspTable& table, const CpuInfo& cpu, uint32_t idctPrecision);

const char* MemberName(KernelMember member);

}  // namespace mpeg4dec
