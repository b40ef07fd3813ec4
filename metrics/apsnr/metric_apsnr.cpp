// The average-PSNR plug-in: per-pair PSNR per plane, and as the running
// value the arithmetic mean of the per-pair PSNR values.

#include <algorithm>

#include "metrics/common/psnr_planes.h"

namespace {

// Per-plane values this high mean "no visible error" and count as 100.
constexpr double kTopClamp = 99.99;
// GetYuvValues shows values above this as 100.
constexpr double kShownMax = 99.9;

class CMetricApsnr : public MetricObject {
 public:
  HRESULT Compute(MetricRegion* region, BYTE* frameA, BYTE* frameB, PlaneLayout* layout, int, int n) override {
    if (!region || !frameA || !frameB || !layout) return E_POINTER;
    const auto planes = SsePerPlane(*region, frameA, frameB, *layout);
    const double r = 1.0 / (static_cast<double>(std::max(n, 0)) + 1.0);
    double totalSse = 0, totalCount = 0;
    for (size_t p = 0; p < 3; ++p) {
      const double sse = static_cast<double>(planes[p].sse), count = static_cast<double>(planes[p].count);
      double psnr = PsnrFromSse(sse, count);
      // Only the top is clamped: a very low PSNR (black against white) is a
      // real result and stays as computed.
      if (psnr >= kTopClamp) psnr = kIdenticalPsnr;
      cur_[p] = static_cast<float>(psnr);
      planeSum_[p] += psnr;
      avg_[p] = static_cast<float>(planeSum_[p] * r);
      totalSse += sse;
      totalCount += count;
    }
    combinedCur_ = PsnrFromSse(totalSse, totalCount);
    combinedSum_ += combinedCur_;
    combinedAvg_ = combinedSum_ * r;
    return S_OK;
  }

  HRESULT Reset() override {
    planeSum_ = {};
    combinedSum_ = 0;
    avg_ = cur_;
    return S_OK;
  }

  HRESULT GetValues(float* curY, float* curU, float* curV, float* avgY, float* avgU, float* avgV) override {
    return StoreValues({cur_[0], cur_[1], cur_[2]}, {avg_[0], avg_[1], avg_[2]}, curY, curU, curV, avgY, avgU, avgV);
  }

  HRESULT GetYuvValues(float* cur, float* avg) override {
    if (!cur || !avg) return E_POINTER;
    *cur = static_cast<float>(combinedCur_ <= kShownMax ? combinedCur_ : kIdenticalPsnr);
    *avg = static_cast<float>(combinedAvg_ <= kShownMax ? combinedAvg_ : kIdenticalPsnr);
    return S_OK;
  }

 private:
  // Indexed Y, first chroma plane, second chroma plane.
  std::array<float, 3> cur_{};
  std::array<float, 3> avg_{};
  std::array<double, 3> planeSum_{};
  double combinedSum_ = 0;
  double combinedCur_ = 0;
  double combinedAvg_ = 0;
};

}  // namespace

VELORAN_METRIC_PLUGIN_EXPORTS(CMetricApsnr)
