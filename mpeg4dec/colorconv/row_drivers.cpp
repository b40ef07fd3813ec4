#include <algorithm>

#include "mpeg4dec/colorconv/driver_rows.h"
#include "mpeg4dec/colorconv/drivers.h"

namespace {

// Converts luma row y with chroma row c into destination row d, rows
// counted in steps of the job's strides.
class RowWriter {
 public:
  RowWriter(const ColorConvertJob& job, const DriverKernels& k) : job_(job), kernel_(k.yuvRow) {}

  void Row(int y, int c, int d) const {
    using namespace driver_rows;
    const YuvRowArgs args{LumaRow(job_, y), URow(job_, c), VRow(job_, c), DstRow(job_, d), job_.width};
    kernel_(&args);
  }

 private:
  const ColorConvertJob& job_;
  YuvRowKernel kernel_;
};

// The field-sited walk; `swap` writes each source row to the other row of
// its pair.
void Rows420FieldSited(const ColorConvertJob& job, const DriverKernels& k, bool swap) {
  const RowWriter w(job, k);
  const int h = job.height;
  const int s = swap ? 1 : 0;
  for (int g = 0; g < (h >> 2); ++g) {
    w.Row(4 * g, 2 * g, 4 * g + s);
    w.Row(4 * g + 2, 2 * g, 4 * g + 2 + s);
    w.Row(4 * g + 1, 2 * g + 1, 4 * g + 1 - s);
    w.Row(4 * g + 3, 2 * g + 1, 4 * g + 3 - s);
  }
  const int r = h & 3, rest = h >> 2;
  if (r == 2) {
    w.Row(4 * rest, 2 * rest, 4 * rest + s);
    w.Row(4 * rest + 1, 2 * rest, 4 * rest + 1 - s);
  } else if (r == 1 || r == 3) {
    // The row after the last full group takes the chroma row before its
    // own; a picture of one or three rows has none before the first and
    // takes that one.
    w.Row(4 * rest, std::max(2 * rest - 1, 0), 4 * rest);
  }
}

}  // namespace

void Rows420Progressive(const ColorConvertJob& job, const DriverKernels& k) {
  const RowWriter w(job, k);
  for (int p = 0; p < (job.height >> 1); ++p) {
    w.Row(2 * p, p, 2 * p);
    w.Row(2 * p + 1, p, 2 * p + 1);
  }
}

void Rows420Interlaced(const ColorConvertJob& job, const DriverKernels& k) { Rows420FieldSited(job, k, false); }

void Rows420SwapFields(const ColorConvertJob& job, const DriverKernels& k) { Rows420FieldSited(job, k, true); }

void Rows422Progressive(const ColorConvertJob& job, const DriverKernels& k) {
  const RowWriter w(job, k);
  for (int y = 0; y < job.height; ++y) w.Row(y, y, y);
}

void Rows422SwapFields(const ColorConvertJob& job, const DriverKernels& k) {
  const RowWriter w(job, k);
  for (int p = 0; p < (job.height >> 1); ++p) {
    w.Row(2 * p, 2 * p, 2 * p + 1);
    w.Row(2 * p + 1, 2 * p + 1, 2 * p);
  }
}
