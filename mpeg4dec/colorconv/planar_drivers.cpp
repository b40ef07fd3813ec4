/*
 * Produces planar output by copying rows, exchanging neighbouring rows, or averaging pairs of
 * chroma rows with the plane kernel passed in.
 */
#include "mpeg4dec/colorconv/driver_rows.h"
#include "mpeg4dec/colorconv/drivers.h"

namespace {

using driver_rows::ForEachChromaPlane;
using driver_rows::LumaPlane;
using driver_rows::Plane;

void CopyLuma(const ColorConvertJob& job) { LumaPlane(job).CopyRows(job.height); }

}  // namespace

void Planes420Copy(const ColorConvertJob& job, const DriverKernels&) {
  CopyLuma(job);
  ForEachChromaPlane(job, [&](const Plane& p) { p.CopyRows(job.height >> 1); });
}

void Planes420SwapFields(const ColorConvertJob& job, const DriverKernels&) {
  const Plane luma = LumaPlane(job);
  // Each pair is written crosswise, so the two fields trade places; row 0 goes to 1 and row 1 to
  // 0.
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
    // Averaging stays within a field: rows 0 and 2 make output row 0, rows 1 and 3 make row 1.
    // Mixing neighbours would blend two fields.
    for (int j = 0; j < (job.height >> 2); ++j) {
      p.Average(4 * j, 4 * j + 2, 2 * j, k.planeRowAvg2);
      p.Average(4 * j + 1, 4 * j + 3, 2 * j + 1, k.planeRowAvg2);
    }
  });
}
