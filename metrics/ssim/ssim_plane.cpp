#include "metrics/ssim/ssim_plane.h"

#include <algorithm>

#include "metrics/ssim/ssim_row_kernels.h"
#include "rawplayer/metrickernels/window_sums.h"

namespace {

using Totals = SsimRowTotals;

double Value(const Totals& t) { return t.weight != 0 ? t.weighted / t.weight : 1.0; }

}  // namespace

double SsimLumaPlane(const uint8_t* a, const uint8_t* b, int width, int height, SsimLumaMap& map) {
  map = {};
  if (width < 8 || height < 8) return 1.0;
  map.stride = width / 2;
  map.entries.assign(static_cast<size_t>(map.stride) * (height / 2), 0);
  WindowSumRows rows(a, b, width, width, height);
  std::vector<int32_t> lum(static_cast<size_t>(rows.Windows()));
  Totals totals;
  while (rows.Next()) {
    const int n = rows.Windows();
    GetSsimRowKernels().lumaRow(rows, lum.data(), totals);
    if (rows.Row() % 2 == 0) {
      int32_t* out = map.entries.data() + static_cast<size_t>(rows.Row() / 2) * map.stride;
      for (int i = 0; i < n; i += 2) out[i / 2] = 2 * lum[i];
      map.lastRow = rows.Row() / 2;
      map.lastColumn = (n - 1) / 2;
    }
  }
  return Value(totals);
}

double SsimChromaPlane(const uint8_t* a, const uint8_t* b, int width, int height, int hd, int vd,
                       const SsimLumaMap& map) {
  if (width < 8 || height < 8) return 1.0;
  WindowSumRows rows(a, b, width, width, height);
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
  std::vector<int32_t> lum(static_cast<size_t>(n), 0);
  Totals totals;
  while (rows.Next()) {
    if (map.lastRow >= 0) {
      const int y = rows.Row();
      const int32_t* top = map.entries.data() + static_cast<size_t>(mapRow(y * vd)) * map.stride;
      const int32_t* bottom = map.entries.data() + static_cast<size_t>(mapRow(y * vd + 8 * vd - 8)) * map.stride;
      for (int i = 0; i < n; ++i) lum[i] = top[left[i]] + top[right[i]] + bottom[left[i]] + bottom[right[i]];
    }
    GetSsimRowKernels().chromaRow(rows, lum.data(), totals);
  }
  return Value(totals);
}
