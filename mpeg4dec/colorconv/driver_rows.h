#pragma once
// Row addressing shared by the drivers: source and destination rows counted
// in steps of the job's strides, and the planes of a planar job.

#include <cstdint>
#include <cstring>

#include "mpeg4dec/colorconv/color_convert_job.h"
#include "mpeg4dec/colorconv/kernels/row_kernels.h"

namespace driver_rows {

inline const uint8_t* LumaRow(const ColorConvertJob& job, int y) { return job.srcY + y * job.srcYStride; }
inline const uint8_t* URow(const ColorConvertJob& job, int c) { return job.srcU + c * job.srcUStride; }
inline const uint8_t* VRow(const ColorConvertJob& job, int c) { return job.srcV + c * job.srcVStride; }
inline uint8_t* DstRow(const ColorConvertJob& job, int d) { return job.dst + d * job.dstStride; }

// The chroma row of luma row y when the 4:2:0 chroma is field-sited.
constexpr int FieldSitedChromaRow(int y) { return 2 * (y / 4) + (y % 2); }

// One plane: rows of `length` bytes from src (step srcStride) to dst.
struct Plane {
  const uint8_t* src;
  ptrdiff_t srcStride;
  uint8_t* dst;
  ptrdiff_t dstStride;
  int length;

  const uint8_t* Src(int row) const { return src + row * srcStride; }
  uint8_t* Dst(int row) const { return dst + row * dstStride; }
  void Copy(int from, int to) const { std::memcpy(Dst(to), Src(from), static_cast<size_t>(length)); }
  // Rows 0 … rows − 1 to the same rows; planes without gaps between their
  // rows go as one block.
  void CopyRows(int rows) const {
    if (rows <= 0) return;
    if (srcStride == length && dstStride == length) {
      std::memcpy(dst, src, static_cast<size_t>(length) * static_cast<size_t>(rows));
      return;
    }
    for (int r = 0; r < rows; ++r) Copy(r, r);
  }
  void Average(int a, int b, int to, PlaneRowAvg2Kernel kernel) const {
    const PlaneRowAvg2Args args{Src(a), Src(b), Dst(to), length};
    kernel(&args);
  }
};

inline Plane LumaPlane(const ColorConvertJob& job) {
  return {job.srcY, job.srcYStride, job.dst, job.dstStride, job.width};
}

// The U-position plane, then the V-position one.
template <typename F>
void ForEachChromaPlane(const ColorConvertJob& job, F&& f) {
  f(Plane{job.srcU, job.srcUStride, job.dstU, job.dstUStride, job.width >> 1});
  f(Plane{job.srcV, job.srcVStride, job.dstV, job.dstVStride, job.width >> 1});
}

}  // namespace driver_rows
