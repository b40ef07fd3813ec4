#pragma once
// The contract between a metric plug-in and its host: the IQualityMetric
// interface, the region and picture-layout records passed to Compute, and
// the signature of the exported GetMetricInterface.
//
// The records cross a shared-object boundary between separately built
// modules, so their layout is fixed: every field is a signed 32-bit integer.

#include <cstdint>

#include "platform/com/unknown.h"

// The part of the picture a metric measures, in luma pixels. The corners
// need not be ordered.
struct MetricRegion {
  int32_t mode = 0;  // kWhole, kInside or kOutside
  int32_t x1 = 0;
  int32_t y1 = 0;
  int32_t x2 = 0;
  int32_t y2 = 0;

  static constexpr int32_t kWhole = 0;
  static constexpr int32_t kInside = 1;
  static constexpr int32_t kOutside = 2;
};
static_assert(sizeof(MetricRegion) == 20);

// A planar 8-bit YUV picture: the Y plane at offset 0, the first chroma
// plane at chromaOffset, the second at chromaOffset + chromaOffset2; every
// plane's rows are packed (stride = width).
struct PlaneLayout {
  int32_t lumaHeight = 0;
  int32_t lumaWidth = 0;
  int32_t chromaOffset = 0;
  int32_t chromaHeight = 0;
  int32_t chromaWidth = 0;
  int32_t chromaOffset2 = 0;
  int32_t vertDivisor = 0;  // luma rows per chroma row: 2 for 4:2:0, 1 for 4:2:2
  int32_t horzDivisor = 0;  // luma columns per chroma column

  // Raw-picture format codes understood by Set.
  static constexpr int kIyuv = 1;
  static constexpr int kYv12 = 2;
  static constexpr int kYv16 = 3;
  static constexpr int kYv16Alt = 4;

  // Fills the record for format 1 or 2 (4:2:0) or 3 or 4 (4:2:2). Any other
  // code, a negative size, or a size whose frame does not fit the 32-bit
  // offsets leaves the record unchanged and returns false.
  [[nodiscard]] bool Set(int format, int width, int height);

  // Byte offset of the second chroma plane from the start of the frame.
  int64_t SecondChromaOffset() const { return int64_t{chromaOffset} + chromaOffset2; }
};
static_assert(sizeof(PlaneLayout) == 32);

struct IQualityMetric : IUnknown {
  static constexpr IID iid = MakeGuid("{A888F561-58E4-11D0-A68A-0000837E3100}");

  // Measures one pair of pictures and updates the running averages;
  // frameIndex counts the pairs since the host's last reset (0 first).
  virtual HRESULT Compute(MetricRegion* region, BYTE* frameA, BYTE* frameB, PlaneLayout* layout, int unused,
                          int frameIndex) = 0;
  // Restarts the averages from the current values.
  virtual HRESULT Reset() = 0;
  virtual HRESULT GetValues(float* curY, float* curU, float* curV, float* avgY, float* avgU, float* avgV) = 0;
  // One combined value for the current pair and one for the averages.
  virtual HRESULT GetYuvValues(float* cur, float* avg) = 0;

 protected:
  ~IQualityMetric() = default;
};

constexpr IID IID_IQualityMetric = IQualityMetric::iid;

// extern "C" HRESULT GetMetricInterface(void** ppv), exported by every plug-in.
using GetMetricInterfaceFunction = HRESULT (*)(void** ppv);
