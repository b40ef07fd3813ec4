#pragma once
// A row kernel summed over the walk of a plane window.

#include <cstdint>

#include "metrics/common/plane_window.h"

template <class Sum>
struct PlaneSum {
  Sum sum = 0;
  int64_t count = 0;  // pixels visited
};

// rowSum(a, b, n) is one of the DiffKernels entries; planeA and planeB
// point at the first sample of the plane in each frame.
template <class Sum>
PlaneSum<Sum> SumOverWindow(const PlaneWindow& w, const uint8_t* planeA, const uint8_t* planeB,
                            Sum (*rowSum)(const uint8_t*, const uint8_t*, size_t)) {
  PlaneSum<Sum> r;
  if (!w.exclude && w.x0 == 0 && w.width == w.stride && w.height > 0) {
    // Whole rows of a packed plane: one run over the window's rows.
    const int64_t at = int64_t{w.y0} * w.stride;
    r.count = int64_t{w.width} * w.height;
    r.sum = rowSum(planeA + at, planeB + at, static_cast<size_t>(r.count));
    return r;
  }
  ForEachSpan(w, [&](int32_t y, int32_t xBegin, int32_t xEnd) {
    const int64_t at = int64_t{y} * w.stride + xBegin;
    r.sum += rowSum(planeA + at, planeB + at, static_cast<size_t>(xEnd - xBegin));
    r.count += xEnd - xBegin;
  });
  return r;
}
