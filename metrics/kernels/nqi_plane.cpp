/*
 * Computes the mean NQI of each of the three planes over 8×8 windows that slide by one pixel.
 * OriginsFor turns the region, given in luma pixels, into a range of window origins for one plane,
 * with an optional rectangle of origins to leave out. NqiPlane then walks that range row by row,
 * taking ready-made sums from WindowSumRows, and averages the index over the windows it visited.
 */
#include <algorithm>
#include <cstdlib>

#include "metrics/kernels/nqi_window.h"
#include "metrics/kernels/quality_planes.h"
#include "metrics/kernels/window_sums.h"

namespace {

struct NqiOrigins {
  int x0 = 0, y0 = 0, xEnd = 0, yEnd = 0;  // origins x0 ≤ x < xEnd, y0 ≤ y < yEnd
  bool exclude = false;
  // The origins left out are ex1 ≤ x < ex2, ey1 ≤ y < ey2 in plane coordinates; they count only
  // when exclude is set.
  int ex1 = 0, ex2 = 0, ey1 = 0, ey2 = 0;
};

NqiOrigins OriginsFor(const MetricRegion& region, const PlaneLayout& layout, bool isLuma) {
  const int w = std::max(isLuma ? layout.lumaWidth : layout.chromaWidth, 0);
  const int h = std::max(isLuma ? layout.lumaHeight : layout.chromaHeight, 0);
  const int hd = isLuma ? 1 : std::max(layout.horzDivisor, 1);
  const int vd = isLuma ? 1 : std::max(layout.vertDivisor, 1);
  // Corners are clamped in luma units before any division and may come in either order, since min,
  // max and abs sort them out below.
  const int xa = std::clamp(region.x1, 0, std::max(layout.lumaWidth, 0));
  const int xb = std::clamp(region.x2, 0, std::max(layout.lumaWidth, 0));
  const int ya = std::clamp(region.y1, 0, std::max(layout.lumaHeight, 0));
  const int yb = std::clamp(region.y2, 0, std::max(layout.lumaHeight, 0));
  NqiOrigins o;
  int nx = 0, ny = 0;
  switch (region.mode) {
    case MetricRegion::kInside:
      o.x0 = std::min(xa, xb) / hd;
      o.y0 = std::min(ya, yb) / vd;
      // Corners 100 and 200 give luma origins 100 … 191; with a divisor of 2 they give x0 = 50 and
      // 100/2 − 8 = 42 origins, 50 … 91.
      nx = std::abs(xa - xb) / hd - 8;
      ny = std::abs(ya - yb) / vd - 8;
      break;
    case MetricRegion::kOutside:
      o.exclude = true;
      o.ex1 = std::min(xa, xb) / hd;
      o.ex2 = std::max(xa, xb) / hd;
      o.ey1 = std::min(ya, yb) / vd;
      o.ey2 = std::max(ya, yb) / vd;
      [[fallthrough]];
    case MetricRegion::kWhole:
      nx = w - 8;  // the last possible origin is not used
      ny = h - 8;
      break;
    default:
      return o;  // no windows
  }
  // Every window must lie inside the plane.
  o.xEnd = std::min(o.x0 + std::max(nx, 0), w - 7);
  o.yEnd = std::min(o.y0 + std::max(ny, 0), h - 7);
  return o;
}

float NqiPlane(const uint8_t* a, const uint8_t* b, int stride, const NqiOrigins& o) {
  if (o.xEnd <= o.x0 || o.yEnd <= o.y0) return 1.0f;
  const ptrdiff_t at = ptrdiff_t{o.y0} * stride + o.x0;
  // n neighbouring windows span n + 7 columns, and likewise for rows.
  WindowSumRows rows(a + at, b + at, stride, o.xEnd - o.x0 + 7, o.yEnd - o.y0 + 7);
  double sum = 0;  // a float sum would lose most of a large plane's windows
  int64_t count = 0;
  while (rows.Next()) {
    const int y = o.y0 + rows.Row();
    const int n = rows.Windows();
    // Visited origins of this row: [0, skipBegin) and [skipEnd, n), relative to x0.
    int skipBegin = n, skipEnd = n;
    // Only the origin decides: a window that starts left of the rectangle and reaches into it
    // still counts. With n = 712, ex1 = 100 and ex2 = 200, the two runs visit 100 + 512 windows.
    if (o.exclude && y >= o.ey1 && y < o.ey2 && o.ex1 < o.ex2) {
      skipBegin = std::clamp(o.ex1 - o.x0, 0, n);
      skipEnd = std::clamp(o.ex2 - o.x0, 0, n);
    }
    const int32_t *sa = rows.Sa(), *sb = rows.Sb(), *ssq = rows.SumOfSquares(), *sab = rows.Sab();
    auto run = [&](int from, int to) {
      for (int i = from; i < to; ++i) sum += NqiIndex(sa[i], sb[i], ssq[i], sab[i]);
      count += to - from;
    };
    run(0, skipBegin);
    run(skipEnd, n);
  }
  // The count is 0 when the rectangle covers every origin.
  return count ? static_cast<float>(sum / static_cast<double>(count)) : 1.0f;
}

}  // namespace

// Both chroma planes share one set of origins, and each plane's width serves as its stride, so
// rows must follow each other without padding.
PlaneValues NqiPlanes(const MetricRegion& region, const uint8_t* frameA, const uint8_t* frameB,
                      const PlaneLayout& layout) {
  const NqiOrigins luma = OriginsFor(region, layout, true);
  const NqiOrigins chroma = OriginsFor(region, layout, false);
  const int64_t c1 = layout.chromaOffset, c2 = layout.SecondChromaOffset();
  return {NqiPlane(frameA, frameB, layout.lumaWidth, luma),
          NqiPlane(frameA + c1, frameB + c1, layout.chromaWidth, chroma),
          NqiPlane(frameA + c2, frameB + c2, layout.chromaWidth, chroma)};
}
