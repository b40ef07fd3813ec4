#pragma once
// The decoder's output colour converter: seven driver slots, filled once per
// configuration with the drivers for the source chroma layout, the output
// type and the CPU level, and one slot run per picture, chosen by the job's
// flags. Before each picture the job is checked against the level's
// alignment needs; a job that fails them is converted by a lower level's
// drivers, for that picture only.

#include <array>
#include <cstdint>

#include "mpeg4dec/colorconv/color_convert_job.h"
#include "mpeg4dec/colorconv/drivers.h"
#include "mpeg4dec/colorconv/kernels/row_kernels.h"

enum class RowDriverSlot : int {
  SlotChromaUpsample = 0,
  SlotChromaUpsampleInterlaced = 1,
  SlotProgressive = 2,
  SlotInterlaced = 3,
  SlotSwapFields = 4,
  SlotVerticalFilter = 5,
  SlotFieldInterpolation = 6,
};

inline constexpr int kRowDriverSlots = 7;

// The driver algorithms a slot can hold.
enum class DriverFamily {
  None,
  Rows420ChromaUpsample,
  Rows420ChromaUpsampleInterlaced,
  Rows420Progressive,
  Rows420Interlaced,
  Rows420SwapFields,
  Rows420VerticalFilter,
  Rows420FieldInterpolation,
  Rows422Progressive,
  Rows422SwapFields,
  Rows422VerticalFilter,
  Rows422FieldInterpolation,
  Planes420Copy,
  Planes420SwapFields,
  Planes420VerticalFilter,
  Planes420FieldInterpolation,
  Planes422To420,
  Planes422To420Interlaced,
};

// One slot: a driver family and the kernels of its instance.
struct ConverterSlot {
  DriverFamily family = DriverFamily::None;
  DriverKernels kernels;
};

// The driver that runs a family.
RowDriver DriverOf(DriverFamily family);

class ColorConverter {
 public:
  // `kernels` replaces the processor's kernel table (tests); it must outlive
  // the converter.
  explicit ColorConverter(const ColorConvKernels* kernels = nullptr);

  // Selects the drivers afresh (I420 is served as Yv12). A type without
  // drivers (8 or above) fails and leaves the converter unconfigured: until
  // the next successful Configure, Convert writes nothing.
  bool Configure(ChromaLayout layout, ConverterOutputType type, ConverterCpuLevel level);
  // Fills the seven slots for (layout, type, level) and records the three.
  // A type of 8 or above fails and changes nothing; a layout other than
  // 4:2:0 or 4:2:2 is recorded, but no slot is touched (and Convert then
  // writes nothing, as the slots do not serve it).
  bool SelectRowDrivers(ChromaLayout layout, ConverterOutputType type, ConverterCpuLevel level);
  // Puts back the configured level if the previous picture fell back, then
  // lowers the level for this job if its planes, width or strides do not
  // suit the configured one. False when a lower level cannot be selected.
  bool CheckAlignment(const ColorConvertJob& job);
  // Converts one picture through the slot the job's flags choose. Writes
  // nothing when unconfigured, or for a job with a null plane, a width or
  // height of 0 or less, or a packed or RGB job one pixel wide.
  void Convert(const ColorConvertJob& job);

  bool IsConfigured() const { return configured_; }
  const ConverterSlot& Slot(RowDriverSlot slot) const { return slots_[static_cast<int>(slot)]; }
  ChromaLayout chromaLayout() const { return chromaLayout_; }
  ConverterOutputType outputType() const { return outputType_; }
  ConverterCpuLevel cpuLevel() const { return cpuLevel_; }
  bool fallbackActive() const { return fallbackActive_; }
  ConverterCpuLevel savedCpuLevel() const { return savedCpuLevel_; }

  // The slot a job's flags choose.
  static RowDriverSlot SlotForFlags(uint32_t flags);

 private:
  bool FallBackTo(ConverterCpuLevel level);
  bool JobIsConvertible(const ColorConvertJob& job) const;

  const ColorConvKernels& kernels_;
  std::array<ConverterSlot, kRowDriverSlots> slots_{};
  ChromaLayout chromaLayout_ = ChromaLayout::Chroma420;
  ConverterOutputType outputType_ = ConverterOutputType::Uyvy;
  ConverterCpuLevel cpuLevel_ = ConverterCpuLevel::Mmx;
  bool fallbackActive_ = false;
  ConverterCpuLevel savedCpuLevel_ = ConverterCpuLevel::Mmx;
  bool configured_ = false;
};

// The engine clears the SIMD state after each picture. Nothing here leaves
// any behind (no MMX registers are used), so there is nothing to clear.
inline void ClearSimdState() {}
