#pragma once
// Plain reference of every metric formula: double precision, exact 64-bit
// integer sums, one pixel or one window at a time. Values are per plane in
// the order Y, first chroma plane, second chroma plane.

#include <array>

#include "metrics/tests/test_pictures.h"

namespace metric_test::reference {

using Triple = std::array<double, 3>;

// Whether pixel (x, y) of plane p (0 luma) is measured: corners ordered and
// clamped to the picture, chroma corners divided by the layout's divisors.
bool InWalk(const MetricRegion& r, const PlaneLayout& l, int p, int x, int y);

struct DiffSums {
  int64_t sse = 0, sad = 0, signedSum = 0, count = 0;
};
DiffSums Sums(const MetricRegion& r, const Picture& a, const Picture& b, int p);

// PSNR of a pair per plane (100 without error) and of the pooled pair.
Triple Psnr(const MetricRegion& r, const Picture& a, const Picture& b);
double PsnrPooled(const MetricRegion& r, const Picture& a, const Picture& b);

// sum / N², 0 for no pixels.
Triple Delta(const MetricRegion& r, const Picture& a, const Picture& b);
Triple Mse(const MetricRegion& r, const Picture& a, const Picture& b);
Triple Msad(const MetricRegion& r, const Picture& a, const Picture& b);

// Luminance-weighted SSIM of whole planes (4:2:0 chroma weighting).
Triple Ssim(const Picture& a, const Picture& b);

// Mean NQI over the window origins the region selects.
Triple Nqi(const MetricRegion& r, const Picture& a, const Picture& b);

// VQM over the 8×8 blocks whose origins the region selects, with the
// plug-in's normalisation; the chroma region in chroma units.
Triple Vqm(const MetricRegion& r, const Picture& a, const Picture& b);

}  // namespace metric_test::reference
