#include "metrics/ssim/ssim_plane.h"

#include <algorithm>

#include "metrics/kernels/window_sums.h"
#include "metrics/ssim/ssim_row_kernels.h"

namespace {

using Totals = SsimRowTotals;

double Value(const Totals& t) { return t.weight != 0 ? t.weighted / t.weight : 1.0; }

const SsimRowKernels& RowKernels(const SsimPlaneKernels& k) { return k.rows ? *k.rows : GetSsimRowKernels(); }

}  // namespace

double SsimLumaPlane(const uint8_t* a, const uint8_t* b, int width, int height, SsimLumaMap& map,
                     const SsimPlaneKernels& kernels) {
  map = {};
  if (width < 8 || height < 8) return 1.0;
  map.stride = width / 2;
  map.entries.assign(static_cast<size_t>(map.stride) * (height / 2), 0);
  ColumnSumRows rows(a, b, width, width, height, kernels.windowSums);
  const SsimRowKernels& rowKernels = RowKernels(kernels);
  Totals totals;
  while (rows.Next()) {
    const bool mapped = rows.Row() % 2 == 0;
    int16_t* mapRow = mapped ? map.entries.data() + static_cast<size_t>(rows.Row() / 2) * map.stride : nullptr;
    rowKernels.lumaRow(rows, mapRow, totals);
    if (mapped) {
      map.lastRow = rows.Row() / 2;
      map.lastColumn = (rows.Windows() - 1) / 2;
    }
  }
  return Value(totals);
}

double SsimChromaPlane(const uint8_t* a, const uint8_t* b, int width, int height, int hd, int vd,
                       const SsimLumaMap& map, const SsimPlaneKernels& kernels) {
  if (width < 8 || height < 8) return 1.0;
  ColumnSumRows rows(a, b, width, width, height, kernels.windowSums);
  const int n = rows.Windows();
  // The luma windows at the corners of the area a chroma window covers
  // (four of them for 4:2:0), clamped to the map: other layouts, such as
  // 4:2:2, reach rows and columns the map does not hold.
  auto mapColumn = [&](int lumaX) { return std::clamp(lumaX / 2, 0, map.lastColumn); };
  auto mapRow = [&](int lumaY) { return std::clamp(lumaY / 2, 0, map.lastRow); };
  std::vector<int> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
  for (int i = 0; i < n && map.lastRow >= 0; ++i) {
    left[i] = mapColumn(i * hd);
    right[i] = mapColumn(i * hd + 8 * hd - 8);
  }
  // Where both corners move one map column per window (all of a 4:2:0 or
  // 4:2:2 row up to where the map is clamped), the luminance is a sum of
  // two shifted rows, which the compiler vectorises.
  int run = 0;
  while (run < n && left[run] == left[0] + run && right[run] == right[0] + run) ++run;
  std::vector<int32_t> topAndBottom(static_cast<size_t>(std::max(map.lastColumn + 1, 0)));
  std::vector<int32_t> lum(static_cast<size_t>(n), 0);
  const SsimRowKernels& rowKernels = RowKernels(kernels);
  Totals totals;
  while (rows.Next()) {
    if (map.lastRow >= 0) {
      const int y = rows.Row();
      const int16_t* top = map.entries.data() + static_cast<size_t>(mapRow(y * vd)) * map.stride;
      const int16_t* bottom = map.entries.data() + static_cast<size_t>(mapRow(y * vd + 8 * vd - 8)) * map.stride;
      int32_t* __restrict column = topAndBottom.data();
      int32_t* __restrict out = lum.data();
      for (int j = 0; j <= map.lastColumn; ++j) column[j] = top[j] + bottom[j];
      const int32_t *leftRun = column + left[0], *rightRun = column + right[0];
      for (int i = 0; i < run; ++i) out[i] = leftRun[i] + rightRun[i];
      for (int i = run; i < n; ++i) out[i] = column[left[i]] + column[right[i]];
    }
    rowKernels.chromaRow(rows, lum.data(), totals);
  }
  return Value(totals);
}
