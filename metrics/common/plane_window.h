#pragma once
// Which pixels of one plane a metric measures: the window a region selects
// on the luma or a chroma plane, and the walk over its rows.

#include <algorithm>
#include <cstdint>

#include "metrics/common/quality_metric.h"

struct PlaneWindow {
  int32_t x0 = 0;  // first column
  int32_t y0 = 0;  // first row
  int32_t width = 0;
  int32_t height = 0;
  // Excluded rectangle (outside mode): columns ex1 <= x < ex2, rows ey1 <= y < ey2.
  int32_t ex1 = 0;
  int32_t ex2 = 0;
  int32_t ey1 = 0;
  int32_t ey2 = 0;
  int32_t stride = 0;  // bytes per row of the plane
  bool exclude = false;
};

// The window of the region on the luma plane or on either chroma plane.
// Corners are ordered and clamped to the picture, so the window never
// leaves the plane; an unknown mode selects nothing.
PlaneWindow SetupPlaneWindow(const MetricRegion& region, const PlaneLayout& layout, bool isLuma);

// Calls fn(y, xBegin, xEnd) for every run of measured pixels of a row.
template <class Fn>
void ForEachSpan(const PlaneWindow& w, Fn&& fn) {
  const int32_t xEnd = w.x0 + w.width;
  for (int32_t y = w.y0; y < w.y0 + w.height; ++y) {
    if (w.exclude && y >= w.ey1 && y < w.ey2 && w.ex1 < w.ex2) {
      if (w.ex1 > w.x0) fn(y, w.x0, std::min(w.ex1, xEnd));
      if (w.ex2 < xEnd) fn(y, std::max(w.ex2, w.x0), xEnd);
    } else if (w.width > 0) {
      fn(y, w.x0, xEnd);
    }
  }
}

// Number of pixels the walk visits.
int64_t PixelCount(const PlaneWindow& w);
