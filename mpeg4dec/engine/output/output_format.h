#pragma once
// The caller's output picture: its type, size, orientation and buffer, the
// converter set-up each type needs, and the conversion job that turns one
// decoded picture into it.

#include <cstddef>
#include <cstdint>

#include "mpeg4dec/colorconv/color_convert_job.h"

namespace mpeg4dec {

// What each output type code (0..8) needs of the converter.
struct OutputTypeRow {
  int32_t typeCode;
  uint32_t fourcc;
  int32_t bytesPerPixel;
  int32_t bitsPerPixel;
  ConverterOutputType converterType;
};
constexpr int32_t kOutputTypeCodes = 9;
// Null for a code outside 0..8.
const OutputTypeRow* OutputTypeRowOf(int32_t typeCode);

struct OutputFormat {
  uint8_t* buffer = nullptr;  // null: pictures are decoded but not converted
  uint64_t capacity = 0;      // bytes the buffer holds; 0: not known
  int32_t typeCode = 1;
  bool bottomUp = false;
  int32_t width = 0, height = 0;  // 0 until set
  int32_t bytesPerPixel = 1;
  ConverterOutputType converterType = ConverterOutputType::Yv12;
  int64_t pixelCount = 0, sizeBytes = 0;
  // A type the converter has no drivers for (YUYV): nothing is written.
  bool refused = false;

  // Applies a type code's row; false (nothing changed) outside 0..8.
  bool SetType(int32_t code);
  // Bytes the output picture spans in the buffer.
  uint64_t BytesNeeded() const;
};

// The planes of a picture to convert.
struct SourcePicture {
  const uint8_t* y = nullptr;
  const uint8_t* u = nullptr;
  const uint8_t* v = nullptr;
  ptrdiff_t yStride = 0, uStride = 0, vStride = 0;
  int32_t width = 0, height = 0;
};

// Job flags for a deinterlace mode: 1 vertical filter, 2 field
// interpolation, 4 field interpolation on interlaced pictures only.
uint32_t DeinterlaceFlags(uint32_t mode, bool interlacedLayer);

// The job for one picture. The buffer is laid out for the output size; the
// converted area is the part of it the picture covers (an output larger
// than the picture must not make the converter read past the picture).
// false when there is nothing to write.
bool BuildConvertJob(const OutputFormat& format, const SourcePicture& source, uint32_t flags, void* engineContext,
                     ColorConvertJob& job);

}  // namespace mpeg4dec
