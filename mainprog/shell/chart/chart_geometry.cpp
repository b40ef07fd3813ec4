#include "mainprog/shell/chart/chart_geometry.h"

#include <algorithm>

namespace chart {
namespace {

// ⌊value × 120 / maximum⌋ for any sign; maximum > 0.
int64_t Scale(int64_t value, uint32_t maximum) {
  const int64_t n = value * kHeight;
  const int64_t q = n / maximum;
  return (n % maximum != 0 && n < 0) ? q - 1 : q;
}

}  // namespace

int BarHeight(int64_t value, uint32_t maximum) {
  if (maximum == 0 || value <= 0) return 0;
  return static_cast<int>(std::min<int64_t>(kHeight, Scale(value, maximum)));
}

BarParts StackedParts(int32_t coefficientBits, int32_t mvBits, int32_t intraPredBits, uint32_t maximum,
                      bool intraPredictionVisible) {
  BarParts p;
  p.coefficient = BarHeight(coefficientBits / 8, maximum);
  if (p.coefficient < kHeight) p.motionVectors = BarHeight(mvBits / 8, maximum);
  if (p.motionVectors + p.coefficient < kHeight && intraPredictionVisible)
    p.intraPrediction = BarHeight(intraPredBits / 8, maximum);
  return p;
}

int LineY(int64_t value, uint32_t largest) {
  if (largest == 0) return kHeight;
  // Far outside the picture a line only needs to leave it at the right slope.
  constexpr int64_t kFar = 1 << 20;
  return kHeight - static_cast<int>(std::clamp<int64_t>(Scale(value, largest), -kFar, kFar));
}

}  // namespace chart
