// The SSIM plug-in: luminance-weighted structural similarity per plane,
// combined as 0.8·Y + 0.1·U + 0.1·V. The region only decides whether the
// pair is measured; every plane is measured whole.

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "metrics/common/metric_plugin.h"
#include "metrics/ssim/ssim_plane.h"

namespace {

// What a pair that is not measured reads.
constexpr float kUnmeasured = 1.0f;

// A degenerate rectangle, or one at most 10 pixels wide or high inside
// mode, is not measured and does not count in the averages. An inside
// rectangle counts only its part on the picture: corners are clamped to it
// first, so a corner far outside (even at the ends of the int range) can
// neither overflow the width nor pass off a sliver as a wide rectangle.
bool Measured(const MetricRegion& r, const PlaneLayout& l) {
  if (r.x1 == r.x2 || r.y1 == r.y2) return false;
  if (r.mode != MetricRegion::kInside) return true;
  auto span = [](int32_t a, int32_t b, int32_t size) {
    const int64_t hi = std::max<int64_t>(size, 0);
    return std::abs(std::clamp<int64_t>(a, 0, hi) - std::clamp<int64_t>(b, 0, hi));
  };
  return span(r.x1, r.x2, l.lumaWidth) > 10 && span(r.y1, r.y2, l.lumaHeight) > 10;
}

class CMetricSsim : public MetricObject {
 public:
  HRESULT Compute(MetricRegion* region, BYTE* frameA, BYTE* frameB, PlaneLayout* layout, int, int n) override {
    if (!region || !frameA || !frameB || !layout) return E_POINTER;
    if (!Measured(*region, *layout)) {
      cur_ = {kUnmeasured, kUnmeasured, kUnmeasured};
      return S_OK;
    }
    const PlaneLayout& l = *layout;
    SsimLumaMap map;
    cur_.y = static_cast<float>(SsimLumaPlane(frameA, frameB, l.lumaWidth, l.lumaHeight, map));
    cur_.u = static_cast<float>(SsimChromaPlane(FirstChroma(frameA, l), FirstChroma(frameB, l), l.chromaWidth,
                                                l.chromaHeight, l.horzDivisor, l.vertDivisor, map));
    cur_.v = static_cast<float>(SsimChromaPlane(SecondChroma(frameA, l), SecondChroma(frameB, l), l.chromaWidth,
                                                l.chromaHeight, l.horzDivisor, l.vertDivisor, map));
    // The averages are the mean of the values since the last reset.
    const float r = static_cast<float>(1.0 / (static_cast<double>(std::max(n, 0)) + 1.0));
    sumY_ += cur_.y;
    sumU_ += cur_.u;
    sumV_ += cur_.v;
    avg_ = {static_cast<float>(sumY_ * r), static_cast<float>(sumU_ * r), static_cast<float>(sumV_ * r)};
    if (n <= 0) Reset();
    return S_OK;
  }

  HRESULT Reset() override {
    avg_ = cur_;
    sumY_ = cur_.y;
    sumU_ = cur_.u;
    sumV_ = cur_.v;
    return S_OK;
  }

  HRESULT GetValues(float* curY, float* curU, float* curV, float* avgY, float* avgU, float* avgV) override {
    return StoreValues(cur_, avg_, curY, curU, curV, avgY, avgU, avgV);
  }

  HRESULT GetYuvValues(float* cur, float* avg) override {
    if (!cur || !avg) return E_POINTER;
    *cur = (8.0f * cur_.y + cur_.u + cur_.v) * 0.1f;
    *avg = (8.0f * avg_.y + avg_.u + avg_.v) * 0.1f;
    return S_OK;
  }

 private:
  PlaneTriple avg_;
  PlaneTriple cur_;
  double sumY_ = 0, sumU_ = 0, sumV_ = 0;
};

}  // namespace

VELORAN_METRIC_PLUGIN_EXPORTS(CMetricSsim)
