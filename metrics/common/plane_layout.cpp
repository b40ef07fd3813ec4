#include <cstdint>
#include <limits>

#include "metrics/common/quality_metric.h"

bool PlaneLayout::Set(int format, int width, int height) {
  const bool is420 = format == kIyuv || format == kYv12;
  const bool is422 = format == kYv16 || format == kYv16Alt;
  if (!is420 && !is422) return false;
  if (width < 0 || height < 0) return false;
  // Offsets are 32-bit fields of a record shared with separately built
  // plug-ins; a size whose frame end does not fit them would wrap, and a
  // host would size or walk a frame of the wrong length.
  const int64_t luma = int64_t{width} * height;
  const int64_t second = is420 ? luma / 4 : luma / 2;
  const int64_t chromaRows = is420 ? height / 2 : height;
  const int64_t frameEnd = luma + second + int64_t{width / 2} * chromaRows;
  if (frameEnd > std::numeric_limits<int32_t>::max()) return false;
  lumaHeight = height;
  lumaWidth = width;
  chromaOffset = static_cast<int32_t>(luma);
  chromaHeight = static_cast<int32_t>(chromaRows);
  chromaWidth = width / 2;
  chromaOffset2 = static_cast<int32_t>(second);
  vertDivisor = is420 ? 2 : 1;
  horzDivisor = 2;
  return true;
}
