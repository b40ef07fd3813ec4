#pragma once
// Plane drivers of the VQM and NQI metrics: which blocks or windows of each
// plane are measured and how their results are pooled into one value.

#include <cstdint>

#include "metrics/common/quality_metric.h"

struct PlaneValues {
  float y = 0, u = 0, v = 0;  // Y, first chroma plane, second chroma plane
};

// NQI of the three planes: the mean index over 8×8 windows slid by one
// pixel. Window origins: the whole plane but its last origin (mode 0), the
// rectangle less 8 (mode 1), or the whole plane skipping origins inside the
// rectangle (mode 2); chroma corners are divided by the layout's divisors.
// The mean is taken over the windows actually visited, and is 1 when there
// are none.
PlaneValues NqiPlanes(const MetricRegion& region, const uint8_t* frameA, const uint8_t* frameB,
                      const PlaneLayout& layout);

// VQM of one whole plane as the raw player measures it: every whole 8×8
// block, pooled as (sum·1000/(width·height) + 5·max)·10; 0 for an empty plane.
double VqmPlane(const uint8_t* a, const uint8_t* b, int width, int height);

// VQM of the blocks whose origins the region selects (in this plane's units):
// mode 0 every block, mode 1 origins inside the rectangle (edges included),
// mode 2 origins outside it; pooled as (sum·1000/(64·blocks) + 5·max)·10,
// 0 when no block is measured.
double VqmPlaneInRegion(const MetricRegion& region, const uint8_t* a, const uint8_t* b, int width, int height);
