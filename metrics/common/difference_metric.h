#pragma once
// The three difference metrics (delta, MSE, MSAD) differ only in the
// per-pixel term: each plane's sum is divided by the square of its pixel
// count and shown ×10⁶.

#include "metrics/common/diff_kernels.h"
#include "metrics/common/metric_plugin.h"
#include "metrics/common/plane_sums.h"

enum class DifferenceTerm { kSigned, kSquared, kAbsolute };

template <DifferenceTerm kTerm>
class DifferenceMetric : public MetricObject {
 public:
  HRESULT Compute(MetricRegion* region, BYTE* frameA, BYTE* frameB, PlaneLayout* layout, int, int n) override {
    if (!region || !frameA || !frameB || !layout) return E_POINTER;
    window_ = SetupPlaneWindow(*region, *layout, true);
    cur_.y = PlaneValue(window_, frameA, frameB);
    window_ = SetupPlaneWindow(*region, *layout, false);
    cur_.u = PlaneValue(window_, FirstChroma(frameA, *layout), FirstChroma(frameB, *layout));
    cur_.v = PlaneValue(window_, SecondChroma(frameA, *layout), SecondChroma(frameB, *layout));
    // A run starts at n = 0 with that pair's value itself: avg + (cur − avg)
    // would carry the rounding of whatever was measured before into it.
    if (n <= 0) {
      avg_ = cur_;
      return S_OK;
    }
    // Then the mean of the values since.
    const float m = static_cast<float>(n) + 1.0f;
    avg_.y += (cur_.y - avg_.y) / m;
    avg_.u += (cur_.u - avg_.u) / m;
    avg_.v += (cur_.v - avg_.v) / m;
    return S_OK;
  }

  HRESULT Reset() override {
    avg_ = cur_;
    return S_OK;
  }

  HRESULT GetValues(float* curY, float* curU, float* curV, float* avgY, float* avgU, float* avgV) override {
    return StoreValues(cur_, avg_, curY, curU, curV, avgY, avgU, avgV, 1e6f);
  }

  HRESULT GetYuvValues(float* cur, float* avg) override {
    if (!cur || !avg) return E_POINTER;
    constexpr float kThirdOfMillion = 333333.34375f;
    *cur = (cur_.y + cur_.u + cur_.v) * kThirdOfMillion;
    *avg = (avg_.y + avg_.u + avg_.v) * kThirdOfMillion;
    return S_OK;
  }

 private:
  // Sum / N², or 0 when the window holds no pixel.
  static float PlaneValue(const PlaneWindow& w, const BYTE* a, const BYTE* b) {
    const DiffKernels& k = GetDiffKernels();
    double sum = 0;
    int64_t count = 0;
    if constexpr (kTerm == DifferenceTerm::kSigned) {
      const auto s = SumOverWindow(w, a, b, k.sumSigned);
      sum = static_cast<double>(s.sum);
      count = s.count;
    } else {
      const auto s = SumOverWindow(w, a, b, kTerm == DifferenceTerm::kSquared ? k.sumSquares : k.sumAbs);
      sum = static_cast<double>(s.sum);
      count = s.count;
    }
    if (count == 0) return 0.0f;
    const double nn = static_cast<double>(count);
    return static_cast<float>(sum / (nn * nn));
  }

  PlaneWindow window_;
  PlaneTriple avg_;
  PlaneTriple cur_;
};
