// The PSNR plug-in: per-pair PSNR per plane, and as the running value the
// PSNR of all squared error accumulated since the last reset.

#include "metrics/common/psnr_planes.h"

namespace {

class CMetricPsnr : public MetricObject {
 public:
  HRESULT Compute(MetricRegion* region, BYTE* frameA, BYTE* frameB, PlaneLayout* layout, int, int) override {
    if (!region || !frameA || !frameB || !layout) return E_POINTER;
    const auto planes = SsePerPlane(*region, frameA, frameB, *layout);
    pairSse_ = 0;
    pairCount_ = 0;
    for (size_t p = 0; p < 3; ++p) {
      const PlaneSse& s = planes[p];
      pairSse_ += s.sse;
      pairCount_ += s.count;
      cur_[p] = static_cast<float>(PsnrFromSse(static_cast<double>(s.sse), static_cast<double>(s.count)));
      // The pixel count is accumulated too, so a region that changes between
      // resets still pools the error over the pixels actually measured.
      planeSse_[p] += static_cast<double>(s.sse);
      planeCount_[p] += s.count;
      avg_[p] = static_cast<float>(PsnrFromSse(planeSse_[p], static_cast<double>(planeCount_[p])));
    }
    curYuv_ = static_cast<float>(PsnrFromSse(static_cast<double>(pairSse_), static_cast<double>(pairCount_)));
    avgYuv_ = static_cast<float>(PsnrFromSse(planeSse_[0] + planeSse_[1] + planeSse_[2],
                                             static_cast<double>(planeCount_[0] + planeCount_[1] + planeCount_[2])));
    return S_OK;
  }

  HRESULT Reset() override {
    planeSse_ = {};
    planeCount_ = {};
    avg_ = cur_;
    avgYuv_ = curYuv_;
    return S_OK;
  }

  HRESULT GetValues(float* curY, float* curU, float* curV, float* avgY, float* avgU, float* avgV) override {
    return StoreValues({cur_[0], cur_[1], cur_[2]}, {avg_[0], avg_[1], avg_[2]}, curY, curU, curV, avgY, avgU, avgV);
  }

  HRESULT GetYuvValues(float* cur, float* avg) override {
    if (!cur || !avg) return E_POINTER;
    *cur = curYuv_;
    *avg = avgYuv_;
    return S_OK;
  }

 private:
  // Indexed Y, first chroma plane, second chroma plane.
  std::array<float, 3> cur_{};
  std::array<float, 3> avg_{};
  std::array<double, 3> planeSse_{};
  std::array<int64_t, 3> planeCount_{};
  uint64_t pairSse_ = 0;
  int64_t pairCount_ = 0;
  float curYuv_ = 0;
  float avgYuv_ = 0;
};

}  // namespace

VELORAN_METRIC_PLUGIN_EXPORTS(CMetricPsnr)
