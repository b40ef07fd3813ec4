#pragma once
// Squared error per plane for the two PSNR plug-ins, in the order Y, first
// chroma plane, second chroma plane: the order every plug-in reports its
// planes in through GetValues.

#include <array>
#include <cmath>

#include "metrics/common/diff_kernels.h"
#include "metrics/common/metric_plugin.h"
#include "metrics/common/plane_sums.h"

struct PlaneSse {
  uint64_t sse = 0;
  int64_t count = 0;
};

inline std::array<PlaneSse, 3> SsePerPlane(const MetricRegion& region, const BYTE* a, const BYTE* b,
                                           const PlaneLayout& layout) {
  const DiffKernels& k = GetDiffKernels();
  const PlaneWindow luma = SetupPlaneWindow(region, layout, true);
  const PlaneWindow chroma = SetupPlaneWindow(region, layout, false);
  const auto y = SumOverWindow(luma, a, b, k.sumSquares);
  const auto c1 = SumOverWindow(chroma, FirstChroma(a, layout), FirstChroma(b, layout), k.sumSquares);
  const auto c2 = SumOverWindow(chroma, SecondChroma(a, layout), SecondChroma(b, layout), k.sumSquares);
  return {PlaneSse{y.sum, y.count}, PlaneSse{c1.sum, c1.count}, PlaneSse{c2.sum, c2.count}};
}

constexpr double kPeakSquared = 65025.0;  // 255²
// What identical pictures (or an empty window) read.
constexpr double kIdenticalPsnr = 100.0;

// PSNR of a squared-error sum over count pixels; 100 when there is no error.
inline double PsnrFromSse(double sse, double count) {
  if (sse < 0.1 || count <= 0) return kIdenticalPsnr;
  return 10.0 * std::log10(count * kPeakSquared / sse);
}
