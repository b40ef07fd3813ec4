#pragma once
// Turns a picture leaving the reorder queue into the caller's output
// picture: brightness and contrast into a luma work buffer, the optional
// frame counters and deblocking, conversion into the output format, and
// the picture's start and stop times.

#include <cstdint>
#include <memory>

#include "mpeg4dec/colorconv/color_converter.h"
#include "mpeg4dec/engine/dsp/dsp_table.h"
#include "mpeg4dec/engine/output/delivery_timing.h"
#include "mpeg4dec/engine/output/output_format.h"
#include "mpeg4dec/engine/output/post_processor.h"
#include "mpeg4dec/engine/store/core_stores.h"
#include "mpeg4dec/engine/store/frame_store.h"

namespace mpeg4dec {

// What the options and the layer ask of one output picture.
struct OutputSettings {
  bool onScreenDisplay = false;
  bool postProcessing = false;
  int32_t deblockingStrength = 100;
  uint32_t deinterlaceMode = 0;
  bool interlacedLayer = false;
  int32_t brightnessOffset = 0;
  double contrastFactor = 1.0;
  uint32_t skippedCount = 0;  // pictures not decoded plus B-VOPs dropped
};

enum class OutputResult {
  Converted,  // the picture is in the output buffer
  NotShown,   // its sample had a negative time: timed, not converted
  NoOutput,   // no output buffer: timed, not converted
  Refused,    // the buffer or the output format cannot take it: skipped
};

class OutputPath {
 public:
  OutputPath(const DspTable& dsp, const CpuInfo& cpu);

  // E_FAIL for a width of 0 or less or a height of 0; else stores the
  // format and sets up the conversion.
  int32_t SetOutputFormat(int32_t typeCode, bool bottomUp, int32_t width, int32_t height);
  // Takes a type code without a size (the size stays as it is).
  bool SelectOutputType(int32_t typeCode) {
    format_.typeCode = typeCode;
    return SetTransformFunctionType();
  }
  // Sets up the converter for the stored type; false (the core marks the
  // next unit damaged) for a code outside 0..8.
  bool SetTransformFunctionType();
  // `capacity` 0: the caller did not say how large the buffer is.
  void SetOutputBuffer(uint8_t* buffer, uint64_t capacity);
  // Gives an unset output size the picture's.
  void AdoptPictureSize(int32_t width, int32_t height);

  // Work buffers and the deblocking context for stores of this geometry;
  // false when memory fails (pictures are then not converted).
  bool Allocate(const StoreGeometry& geometry);
  void Free();

  OutputResult OutputPicture(FrameStore& s, const OutputSettings& settings);
  // Times a picture that is not delivered.
  void TimeOnly(FrameStore& s) { timing_.Complete(s); }
  void ResetTiming() { timing_.Reset(); }

  const OutputFormat& Format() const { return format_; }
  const ColorConverter& Converter() const { return converter_; }
  bool PictureDelivered() const { return delivered_; }
  int64_t OutputCount() const { return outputCount_; }
  // The luma work buffer: the adjusted luma of the last picture with
  // brightness, contrast or the counters on.
  const uint8_t* LumaWork() const { return lumaWork_.data(); }
  const PostProcessor& PostProcessing() const { return post_; }

 private:
  bool Fits(const FrameStore& s) const;
  // The deblocking context, made when a picture first asks for it: it costs
  // a picture's worth of memory most streams never use.
  bool DeblockingReady();

  const DspTable& dsp_;
  const CpuInfo& cpu_;
  OutputFormat format_;
  ColorConverter converter_;
  DeliveryTiming timing_;
  PostProcessor post_;
  int32_t postWidth_ = 0, postHeight_ = 0;
  bool postTried_ = false;
  AlignedBytes lumaWork_, postY_, postU_, postV_;
  int32_t workStride_ = 0, workRows_ = 0;
  bool delivered_ = false;
  int64_t outputCount_ = 0;
};

}  // namespace mpeg4dec
