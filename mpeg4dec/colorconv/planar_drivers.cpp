#include <cstring>

#include "mpeg4dec/colorconv/drivers.h"

namespace {

// One plane: rows of `length` bytes from src (step srcStride) to dst.
struct Plane {
  const uint8_t* src;
  ptrdiff_t srcStride;
  uint8_t* dst;
  ptrdiff_t dstStride;
  int length;

  void Copy(int from, int to) const {
    std::memcpy(dst + to * dstStride, src + from * srcStride, static_cast<size_t>(length));
  }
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
    const PlaneRowAvg2Args args{src + a * srcStride, src + b * srcStride, dst + to * dstStride, length};
    kernel(&args);
  }
};

Plane LumaPlane(const ColorConvertJob& job) { return {job.srcY, job.srcYStride, job.dst, job.dstStride, job.width}; }

// The U-position plane, then the V-position one.
void ForEachChromaPlane(const ColorConvertJob& job, auto&& f) {
  f(Plane{job.srcU, job.srcUStride, job.dstU, job.dstUStride, job.width >> 1});
  f(Plane{job.srcV, job.srcVStride, job.dstV, job.dstVStride, job.width >> 1});
}

void CopyLuma(const ColorConvertJob& job) { LumaPlane(job).CopyRows(job.height); }

}  // namespace

void Planes420Copy(const ColorConvertJob& job, const DriverKernels&) {
  CopyLuma(job);
  ForEachChromaPlane(job, [&](const Plane& p) { p.CopyRows(job.height >> 1); });
}

void Planes420SwapFields(const ColorConvertJob& job, const DriverKernels&) {
  const Plane luma = LumaPlane(job);
  for (int p = 0; p < (job.height >> 1); ++p) {
    luma.Copy(2 * p, 2 * p + 1);
    luma.Copy(2 * p + 1, 2 * p);
  }
  ForEachChromaPlane(job, [&](const Plane& plane) {
    for (int p = 0; p < (job.height >> 2); ++p) {
      plane.Copy(2 * p, 2 * p + 1);
      plane.Copy(2 * p + 1, 2 * p);
    }
  });
}

void Planes422To420(const ColorConvertJob& job, const DriverKernels& k) {
  CopyLuma(job);
  ForEachChromaPlane(job, [&](const Plane& p) {
    for (int c = 0; c < (job.height >> 1); ++c) p.Average(2 * c, 2 * c + 1, c, k.planeRowAvg2);
  });
}

void Planes422To420Interlaced(const ColorConvertJob& job, const DriverKernels& k) {
  CopyLuma(job);
  ForEachChromaPlane(job, [&](const Plane& p) {
    for (int j = 0; j < (job.height >> 2); ++j) {
      p.Average(4 * j, 4 * j + 2, 2 * j, k.planeRowAvg2);
      p.Average(4 * j + 1, 4 * j + 3, 2 * j + 1, k.planeRowAvg2);
    }
  });
}
