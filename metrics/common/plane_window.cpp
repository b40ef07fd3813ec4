/*
 * Turns a region given in luma pixels into the part of one plane to measure, and counts its
 * pixels. Corners are clamped to the luma picture, divided by the plane's divisors and clamped
 * again to the plane. Inside mode narrows the window itself, while outside mode keeps the whole
 * plane and marks a rectangle to skip.
 */
#include "metrics/common/plane_window.h"

#include <cstdlib>

namespace {

// std::clamp requires its lower bound not to exceed the upper one, so a negative hi counts as 0.
int32_t Clamp(int32_t v, int32_t hi) { return std::clamp(v, int32_t{0}, std::max(hi, int32_t{0})); }

}  // namespace

PlaneWindow SetupPlaneWindow(const MetricRegion& region, const PlaneLayout& layout, bool isLuma) {
  PlaneWindow w;
  const int32_t planeW = std::max(isLuma ? layout.lumaWidth : layout.chromaWidth, 0);
  const int32_t planeH = std::max(isLuma ? layout.lumaHeight : layout.chromaHeight, 0);
  const int32_t hd = isLuma ? 1 : std::max(layout.horzDivisor, 1);
  const int32_t vd = isLuma ? 1 : std::max(layout.vertDivisor, 1);
  w.stride = planeW;

  // Corners beyond the picture would make the walk read outside the frame.
  const int32_t xa = Clamp(region.x1, layout.lumaWidth), xb = Clamp(region.x2, layout.lumaWidth);
  const int32_t ya = Clamp(region.y1, layout.lumaHeight), yb = Clamp(region.y2, layout.lumaHeight);

  switch (region.mode) {
    case MetricRegion::kWhole:
      w.width = planeW;
      w.height = planeH;
      break;
    case MetricRegion::kInside:
      w.x0 = Clamp(std::min(xa, xb) / hd, planeW);
      w.y0 = Clamp(std::min(ya, yb) / vd, planeH);
      // With hd 2, corners 3 and 6 give x0 = 1 and width = 3 / 2 = 1.
      w.width = std::min(std::abs(xa - xb) / hd, planeW - w.x0);
      w.height = std::min(std::abs(ya - yb) / vd, planeH - w.y0);
      break;
    case MetricRegion::kOutside:
      w.width = planeW;
      w.height = planeH;
      w.exclude = true;
      w.ex1 = Clamp(std::min(xa, xb) / hd, planeW);
      w.ex2 = Clamp(std::max(xa, xb) / hd, planeW);
      w.ey1 = Clamp(std::min(ya, yb) / vd, planeH);
      w.ey2 = Clamp(std::max(ya, yb) / vd, planeH);
      break;
    default:
      break;  // measures nothing
  }
  return w;
}

int64_t PixelCount(const PlaneWindow& w) {
  int64_t n = int64_t{w.width} * w.height;
  if (w.exclude) n -= int64_t{w.ex2 - w.ex1} * (w.ey2 - w.ey1);
  return n;
}
