#include "metrics/common/quality_metric.h"

void PlaneLayout::Set(int format, int width, int height) {
  const bool is420 = format == kIyuv || format == kYv12;
  const bool is422 = format == kYv16 || format == kYv16Alt;
  if (!is420 && !is422) return;
  lumaHeight = height;
  lumaWidth = width;
  chromaOffset = width * height;
  chromaHeight = is420 ? height / 2 : height;
  chromaWidth = width / 2;
  chromaOffset2 = is420 ? width * height / 4 : width * height / 2;
  vertDivisor = is420 ? 2 : 1;
  horzDivisor = 2;
}
