// The universal-quality-index plug-in: the raw player's NQI per plane, the
// mean index over 8×8 windows slid by one pixel.

#include "metrics/common/metric_plugin.h"
#include "rawplayer/metrickernels/quality_planes.h"

namespace {

class CMetricUqi : public MetricObject {
 public:
  HRESULT Compute(MetricRegion* region, BYTE* frameA, BYTE* frameB, PlaneLayout* layout, int, int n) override {
    if (!region || !frameA || !frameB || !layout) return E_POINTER;
    const PlaneValues v = NqiPlanes(*region, frameA, frameB, *layout);
    cur_ = {v.y, v.u, v.v};
    UpdateAverage(avg_.y, cur_.y, n);
    UpdateAverage(avg_.u, cur_.u, n);
    UpdateAverage(avg_.v, cur_.v, n);
    return S_OK;
  }

  HRESULT Reset() override {
    avg_ = cur_;
    return S_OK;
  }

  HRESULT GetValues(float* curY, float* curU, float* curV, float* avgY, float* avgU, float* avgV) override {
    return StoreValues(cur_, avg_, curY, curU, curV, avgY, avgU, avgV);
  }

  HRESULT GetYuvValues(float* cur, float* avg) override { return ThirdsOfSums(cur_, avg_, cur, avg); }

 private:
  PlaneTriple avg_;
  PlaneTriple cur_;
};

}  // namespace

VELORAN_METRIC_PLUGIN_EXPORTS(CMetricUqi)
