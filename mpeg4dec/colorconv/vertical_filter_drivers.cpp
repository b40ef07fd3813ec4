// Vertical-filter deinterlacing: each output row blends a source row with
// the one above it, so both fields contribute to every row; row 0 has no
// row above and is taken as it is.

#include "mpeg4dec/colorconv/driver_rows.h"
#include "mpeg4dec/colorconv/drivers.h"

namespace {

using namespace driver_rows;

void OneRow(const ColorConvertJob& job, const DriverKernels& k, int y, int c, int d) {
  const YuvRowArgs args{LumaRow(job, y), URow(job, c), VRow(job, c), DstRow(job, d), job.width};
  k.yuvRow(&args);
}

// Destination row d from luma rows (ya, yb) and chroma rows (ca, cb).
void TwoRows(const ColorConvertJob& job, const DriverKernels& k, int ya, int yb, int ca, int cb, int d) {
  const YuvRowAvg2Args args{LumaRow(job, ya), LumaRow(job, yb), URow(job, ca), URow(job, cb),
                            VRow(job, ca),    VRow(job, cb),    DstRow(job, d), job.width};
  k.yuvRowAvg2(&args);
}

}  // namespace

void Rows420VerticalFilter(const ColorConvertJob& job, const DriverKernels& k) {
  // The walk goes by groups of four rows; a picture without one has nothing
  // to blend and is converted progressively.
  const int rows = 4 * (job.height / 4);
  if (rows < 4) return Rows420Progressive(job, k);
  OneRow(job, k, 0, 0, 0);
  for (int r = 1; r < rows; ++r) TwoRows(job, k, r - 1, r, FieldSitedChromaRow(r - 1), FieldSitedChromaRow(r), r);
}

void Rows422VerticalFilter(const ColorConvertJob& job, const DriverKernels& k) {
  if (job.height < 1) return;
  OneRow(job, k, 0, 0, 0);
  for (int r = 1; r < job.height; ++r) TwoRows(job, k, r - 1, r, r - 1, r, r);
}

void Planes420VerticalFilter(const ColorConvertJob& job, const DriverKernels& k) {
  auto filter = [&](const Plane& p, int rows) {
    if (rows < 1) return;
    p.Copy(0, 0);
    for (int r = 1; r < rows; ++r) p.Average(r - 1, r, r, k.planeRowAvg2);
  };
  filter(LumaPlane(job), job.height);
  if (job.height > 1) ForEachChromaPlane(job, [&](const Plane& p) { filter(p, job.height >> 1); });
}
