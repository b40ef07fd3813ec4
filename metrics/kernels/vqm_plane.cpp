/*
 * Scores a plane by feeding its whole 8×8 blocks to VqmBlockStep and pooling the resulting sum and
 * maximum. Planes are read as tightly packed, with the width as stride, and columns or rows beyond
 * the last whole block are not measured. The two drivers differ in which blocks they take and in
 * the divisor of the sum.
 */
#include <algorithm>

#include "metrics/kernels/quality_planes.h"
#include "metrics/kernels/vqm_block.h"

namespace {

// The divisor must not be zero. A sum of 0.64 over 64 coefficients with maximum 0.02 gives (10 +
// 0.1)·10 = 101.
double Pool(const VqmBlockStats& s, double coefficients) {
  return (static_cast<double>(s.sum) * 1000.0 / coefficients + static_cast<double>(s.max) * 5.0) * 10.0;
}

}  // namespace

double VqmPlane(const uint8_t* a, const uint8_t* b, int width, int height) {
  if (width <= 0 || height <= 0) return 0.0;
  VqmBlockStats stats;
  for (int y = 0; y + 8 <= height; y += 8)
    for (int x = 0; x + 8 <= width; x += 8) {
      const ptrdiff_t at = ptrdiff_t{y} * width + x;
      VqmBlockStep(a + at, b + at, width, stats);
    }
  // Partial blocks count in the divisor though not in the sum: 70×48 divides by 3360 while 3072
  // coefficients were measured.
  return Pool(stats, static_cast<double>(width) * height);
}

double VqmPlaneInRegion(const MetricRegion& region, const uint8_t* a, const uint8_t* b, int width, int height) {
  // Corners in either order mean the same rectangle.
  const int x1 = std::min(region.x1, region.x2), x2 = std::max(region.x1, region.x2);
  const int y1 = std::min(region.y1, region.y2), y2 = std::max(region.y1, region.y2);
  // Tests the block's origin only; both corners belong to the rectangle.
  auto selected = [&](int x, int y) {
    switch (region.mode) {
      case MetricRegion::kWhole: return true;
      case MetricRegion::kInside: return x1 <= x && x <= x2 && y1 <= y && y <= y2;
      case MetricRegion::kOutside: return x < x1 || x > x2 || y < y1 || y > y2;
      default: return false;
    }
  };
  VqmBlockStats stats;
  int64_t blocks = 0;
  for (int y = 0; y + 8 <= height; y += 8)
    for (int x = 0; x + 8 <= width; x += 8) {
      if (!selected(x, y)) continue;
      const ptrdiff_t at = ptrdiff_t{y} * width + x;
      VqmBlockStep(a + at, b + at, width, stats);
      ++blocks;
    }
  return blocks ? Pool(stats, 64.0 * static_cast<double>(blocks)) : 0.0;
}
