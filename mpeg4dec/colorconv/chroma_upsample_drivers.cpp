// Six-tap chroma interpolation: instead of repeating each 4:2:0 chroma row
// for two luma rows, every output row gets a chroma row of its own,
// filtered from six rows of the chroma planes.

#include <algorithm>
#include <array>

#include "mpeg4dec/colorconv/driver_rows.h"
#include "mpeg4dec/colorconv/drivers.h"

namespace {

using namespace driver_rows;
using Taps = std::array<int, 6>;

// Output row d from luma row d and chroma rows `taps` (the same rows in
// both chroma planes), weighed by `w`.
void Chroma6Row(const ColorConvertJob& job, const DriverKernels& k, int d, const Taps& taps, const Chroma6Weights& w) {
  YuvRowChroma6Args args{};
  for (int j = 0; j < 6; ++j) {
    args.u[j] = URow(job, taps[j]);
    args.v[j] = VRow(job, taps[j]);
  }
  args.y = LumaRow(job, d);
  args.weights = &w;
  args.dst = DstRow(job, d);
  args.width = job.width;
  k.yuvRowChroma6(&args);
}

Taps Clamped(Taps taps, int first, int last) {
  for (int& t : taps) t = std::clamp(t, first, last);
  return taps;
}

}  // namespace

void Rows420ChromaUpsample(const ColorConvertJob& job, const DriverKernels& k) {
  // Whole row pairs; an odd last row has no pair and stays unwritten.
  const int chromaRows = job.height / 2;
  if (chromaRows < 1) return Rows420Progressive(job, k);
  const int last = chromaRows - 1;
  for (int c = 0; c < chromaRows; ++c) {
    Chroma6Row(job, k, 2 * c, Clamped({c - 3, c - 2, c - 1, c, c + 1, c + 2}, 0, last), Chroma6WeightsFrame);
    Chroma6Row(job, k, 2 * c + 1, Clamped({c + 3, c + 2, c + 1, c, c - 1, c - 2}, 0, last), Chroma6WeightsFrame);
  }
}

void Rows420ChromaUpsampleInterlaced(const ColorConvertJob& job, const DriverKernels& k) {
  // Whole groups of four rows; the rows after the last group stay unwritten.
  const int groups = job.height / 4;
  if (groups < 1) return Rows420Progressive(job, k);
  // Even chroma rows are the top field, odd ones the bottom field; each tap
  // is held to the rows of its own field.
  const int lastChroma = job.height / 2 - 1;
  const int lastTop = lastChroma & ~1, lastBottom = lastChroma % 2 ? lastChroma : lastChroma - 1;
  auto top = [&](const Taps& t) { return Clamped(t, 0, lastTop); };
  auto bottom = [&](const Taps& t) { return Clamped(t, 1, lastBottom); };
  for (int i = 0; i < groups; ++i) {
    const int c = 2 * i;
    Chroma6Row(job, k, 4 * i, top({c - 6, c - 4, c - 2, c, c + 2, c + 4}), Chroma6WeightsFieldA);
    Chroma6Row(job, k, 4 * i + 1, bottom({c + 5, c + 3, c + 1, c - 1, c - 3, c - 5}), Chroma6WeightsFieldB);
    Chroma6Row(job, k, 4 * i + 2, top({c - 4, c - 2, c, c + 2, c + 4, c + 6}), Chroma6WeightsFieldB);
    Chroma6Row(job, k, 4 * i + 3, bottom({c + 7, c + 5, c + 3, c + 1, c - 1, c - 3}), Chroma6WeightsFieldA);
  }
}
