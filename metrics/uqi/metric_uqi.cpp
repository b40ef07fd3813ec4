// The universal-quality-index plug-in: the raw player's NQI per plane, the
// mean index over 8×8 windows slid by one pixel.

#include "metrics/common/metric_plugin.h"
#include "metrics/kernels/quality_planes.h"

namespace {

class CMetricUqi : public PlaneMeanMetric {
 public:
  HRESULT Compute(MetricRegion* region, BYTE* frameA, BYTE* frameB, PlaneLayout* layout, int, int n) override {
    if (!region || !frameA || !frameB || !layout) return E_POINTER;
    const PlaneValues v = NqiPlanes(*region, frameA, frameB, *layout);
    Record({v.y, v.u, v.v}, n);
    return S_OK;
  }
};

}  // namespace

VELORAN_METRIC_PLUGIN_EXPORTS(CMetricUqi)
