/*
 * Turns one decoded picture into the output format by picking a row driver and handing it the
 * kernels to run. Configuring looks up a driver family for each slot by chroma layout and output
 * kind, and pairs it with kernels for the CPU level. Converting rejects unusable jobs, adapts the
 * level to the job's alignment, then runs the slot its flags select. A lowered level refills the
 * same slots and stays in force until the next alignment check restores the saved one, so the
 * converter carries state from picture to picture.
 */
#include "mpeg4dec/colorconv/color_converter.h"

#include <cstdint>

namespace {

using Family = DriverFamily;

bool IsPlanar(ConverterOutputType t) { return t == ConverterOutputType::Yv12 || t == ConverterOutputType::I420; }

// The unsigned cast turns a negative code into a large one, so a single comparison rejects both
// ends. The result guards the indexing of the kernel tables by type.
bool HasDrivers(ConverterOutputType t) {
  const auto code = static_cast<uint32_t>(t);
  return code < kConverterOutputTypes;
}

// The slot table: family per (layout, slot) for packed and RGB outputs, and
// for planar outputs.
constexpr Family kRowFamilies[2][kRowDriverSlots] = {
    {Family::Rows420ChromaUpsample, Family::Rows420ChromaUpsampleInterlaced, Family::Rows420Progressive,
     Family::Rows420Interlaced, Family::Rows420SwapFields, Family::Rows420VerticalFilter,
     Family::Rows420FieldInterpolation},
    {Family::Rows422Progressive, Family::Rows422Progressive, Family::Rows422Progressive, Family::Rows422Progressive,
     Family::Rows422SwapFields, Family::Rows422VerticalFilter, Family::Rows422FieldInterpolation},
};
// Columns follow the numbering of RowDriverSlot, so reordering either one breaks the other. For
// example, layout 0 with slot 4 gives Planes420SwapFields. Planar 4:2:0 output keeps its chroma
// rows, so both chroma upsampling slots are plain copies here.
constexpr Family kPlanarFamilies[2][kRowDriverSlots] = {
    {Family::Planes420Copy, Family::Planes420Copy, Family::Planes420Copy, Family::Planes420Copy,
     Family::Planes420SwapFields, Family::Planes420VerticalFilter, Family::Planes420FieldInterpolation},
    {Family::Planes422To420, Family::Planes422To420Interlaced, Family::Planes422To420,
     Family::Planes422To420Interlaced, Family::Planes422To420Interlaced, Family::Planes422To420Interlaced,
     Family::Planes422To420Interlaced},
};

bool IsMultiple(const void* p, uintptr_t n) { return reinterpret_cast<uintptr_t>(p) % n == 0; }
// Negative strides count by their low bits, as two's complement gives them.
bool IsMultiple(ptrdiff_t v, uintptr_t n) { return (static_cast<uintptr_t>(v) & (n - 1)) == 0; }

}  // namespace

RowDriver DriverOf(DriverFamily family) {
  switch (family) {
    case Family::Rows420Progressive: return Rows420Progressive;
    case Family::Rows420Interlaced: return Rows420Interlaced;
    case Family::Rows420SwapFields: return Rows420SwapFields;
    case Family::Rows422Progressive: return Rows422Progressive;
    case Family::Rows422SwapFields: return Rows422SwapFields;
    case Family::Planes420Copy: return Planes420Copy;
    case Family::Planes420SwapFields: return Planes420SwapFields;
    case Family::Planes422To420: return Planes422To420;
    case Family::Planes422To420Interlaced: return Planes422To420Interlaced;
    case Family::Rows420ChromaUpsample: return Rows420ChromaUpsample;
    case Family::Rows420ChromaUpsampleInterlaced: return Rows420ChromaUpsampleInterlaced;
    case Family::Rows420VerticalFilter: return Rows420VerticalFilter;
    case Family::Rows420FieldInterpolation: return Rows420FieldInterpolation;
    case Family::Rows422VerticalFilter: return Rows422VerticalFilter;
    case Family::Rows422FieldInterpolation: return Rows422FieldInterpolation;
    case Family::Planes420VerticalFilter: return Planes420VerticalFilter;
    case Family::Planes420FieldInterpolation: return Planes420FieldInterpolation;
    case Family::None: break;
  }
  // Reached for None, the family of a slot that was never filled; Convert tests for null before
  // calling.
  return nullptr;
}

ColorConverter::ColorConverter(const ColorConvKernels* kernels)
    : kernels_(kernels ? *kernels : GetColorConvKernels()) {}

bool ColorConverter::Configure(ChromaLayout layout, ConverterOutputType type, ConverterCpuLevel level) {
  // Without this, the next CheckAlignment would put the previous configuration's saved level over
  // the new one.
  fallbackActive_ = false;
  if (type == ConverterOutputType::I420) type = ConverterOutputType::Yv12;
  // On failure the slots still hold the earlier drivers, and configured_ alone keeps Convert from
  // running them.
  configured_ = SelectRowDrivers(layout, type, level);
  return configured_;
}

bool ColorConverter::SelectRowDrivers(ChromaLayout layout, ConverterOutputType type, ConverterCpuLevel level) {
  const int layoutIndex = static_cast<int>(layout);
  if (layoutIndex == 0 || layoutIndex == 1) {
    if (!HasDrivers(type)) return false;
    // An unknown level takes index 0, the Mmx kernels, though cpuLevel_ below still records the
    // value passed in.
    const int levelIndex = level == ConverterCpuLevel::MmxExt || level == ConverterCpuLevel::Sse2 ? static_cast<int>(level) : 0;
    const bool planar = IsPlanar(type);
    // Kernels of the other output kind stay null, so a slot's family and its kernels must come
    // from the same `planar` choice.
    DriverKernels kernels;
    if (planar) {
      // The 4:2:2 planar drivers take rows of any alignment at the top level.
      kernels.planeRowAvg2 = levelIndex == 2 && layoutIndex == 1 ? kernels_.planeRowAvg2Unaligned
                                                                 : kernels_.planeRowAvg2[levelIndex];
      kernels.planeRowInterp4 = kernels_.planeRowInterp4[levelIndex];
    } else {
      const int t = static_cast<int>(type);
      kernels.yuvRow = kernels_.yuvRow[levelIndex][t];
      kernels.yuvRowAvg2 = kernels_.yuvRowAvg2[levelIndex][t];
      kernels.yuvRowInterp4 = kernels_.yuvRowInterp4[levelIndex][t];
      kernels.yuvRowChroma6 = kernels_.yuvRowChroma6[levelIndex][t];
    }
    for (int s = 0; s < kRowDriverSlots; ++s)
      slots_[s] = {planar ? kPlanarFamilies[layoutIndex][s] : kRowFamilies[layoutIndex][s], kernels};
  }
  chromaLayout_ = layout;
  outputType_ = type;
  cpuLevel_ = level;
  return true;
}

bool ColorConverter::FallBackTo(ConverterCpuLevel level) {
  // Only the first drop saves the level. When one picture falls from Sse2 to MmxExt and then to
  // Mmx, the saved level remains Sse2.
  if (!fallbackActive_) {
    fallbackActive_ = true;
    savedCpuLevel_ = cpuLevel_;
  }
  return SelectRowDrivers(chromaLayout_, outputType_, level);
}

bool ColorConverter::CheckAlignment(const ColorConvertJob& job) {
  // Restoring comes first so that each picture is judged against the configured level, not the one
  // its predecessor was lowered to.
  if (fallbackActive_) {
    SelectRowDrivers(chromaLayout_, outputType_, savedCpuLevel_);
    fallbackActive_ = false;
  }
  if (cpuLevel_ == ConverterCpuLevel::MmxExt || cpuLevel_ == ConverterCpuLevel::Sse2) {
    // Falls straight to Mmx because MmxExt is held to the same 16-byte test. The size checks below
    // then see Mmx and do nothing.
    if (!IsMultiple(job.srcY, 16) || !IsMultiple(job.srcU, 16) || !IsMultiple(job.srcV, 16))
      if (!FallBackTo(ConverterCpuLevel::Mmx)) return false;
    // The chroma destinations count only for planar output; packed and RGB jobs may leave them
    // null.
    const bool dstAligned = IsPlanar(outputType_)
                                ? IsMultiple(job.dst, 16) && IsMultiple(job.dstU, 16) && IsMultiple(job.dstV, 16)
                                : IsMultiple(job.dst, 16);
    if (!dstAligned && !FallBackTo(ConverterCpuLevel::Mmx)) return false;
  }
  // `n` must be a power of two, because the integer test masks with n - 1.
  auto sizesAreMultiplesOf = [&](uintptr_t n) {
    return IsMultiple(ptrdiff_t{job.width}, n) && IsMultiple(job.srcYStride, n) && IsMultiple(job.dstStride, n);
  };
  // Order matters: the second test must see the level the first one left. With width and both
  // strides at 720, 32 does not divide them but 16 does, so Sse2 settles at MmxExt; at 360 neither
  // does, and it ends at Mmx.
  if (cpuLevel_ == ConverterCpuLevel::Sse2 && !sizesAreMultiplesOf(32))
    if (!FallBackTo(ConverterCpuLevel::MmxExt)) return false;
  if (cpuLevel_ == ConverterCpuLevel::MmxExt && !sizesAreMultiplesOf(16))
    if (!FallBackTo(ConverterCpuLevel::Mmx)) return false;
  return true;
}

RowDriverSlot ColorConverter::SlotForFlags(uint32_t flags) {
  using enum RowDriverSlot;
  // Several bits may be set, and the first match wins: 0x0D (interlaced, field interpolation,
  // chroma upsampling) gives field interpolation. The swap bit counts only with the interlaced
  // one, so 0x10 alone is progressive and 0x11 swaps.
  if (flags & ConvertFlagFieldInterpolation) return SlotFieldInterpolation;
  if (flags & ConvertFlagVerticalFilter) return SlotVerticalFilter;
  if (flags & ConvertFlagChromaUpsample)
    return flags & ConvertFlagInterlaced ? SlotChromaUpsampleInterlaced : SlotChromaUpsample;
  if (!(flags & ConvertFlagInterlaced)) return SlotProgressive;
  return flags & ConvertFlagSwapFields ? SlotSwapFields : SlotInterlaced;
}

bool ColorConverter::JobIsConvertible(const ColorConvertJob& job) const {
  if (!configured_) return false;
  // The slots serve only the layouts they were filled for.
  if (chromaLayout_ != ChromaLayout::Chroma420 && chromaLayout_ != ChromaLayout::Chroma422) return false;
  if (!job.srcY || !job.srcU || !job.srcV || !job.dst) return false;
  if (job.width <= 0 || job.height <= 0) return false;
  if (IsPlanar(outputType_)) return job.dstU && job.dstV;
  // A packed or RGB row needs at least one chroma sample.
  return job.width >= 2;
}

void ColorConverter::Convert(const ColorConvertJob& job) {
  if (!JobIsConvertible(job)) return;
  // May refill every slot, so the kernels must be read after it. Reselecting cannot fail here: the
  // layout has just been checked, and a type recorded with such a layout has drivers.
  CheckAlignment(job);
  const ConverterSlot& slot = slots_[static_cast<int>(SlotForFlags(job.flags))];
  if (const RowDriver driver = DriverOf(slot.family)) driver(job, slot.kernels);
}
