// The VQM plug-in: the DCT-based visual quality metric per plane over the
// 8×8 blocks the region selects, normalised by the blocks measured.

#include "metrics/common/metric_plugin.h"
#include "metrics/kernels/quality_planes.h"

namespace {

class CMetricVqm : public PlaneMeanMetric {
 public:
  HRESULT Compute(MetricRegion* region, BYTE* frameA, BYTE* frameB, PlaneLayout* layout, int, int n) override {
    if (!region || !frameA || !frameB || !layout) return E_POINTER;
    const PlaneLayout& l = *layout;
    PlaneTriple values;
    values.y = static_cast<float>(VqmPlaneInRegion(*region, frameA, frameB, l.lumaWidth, l.lumaHeight));
    // The chroma planes take the region in chroma units. The conversion is
    // made on a copy: the caller's region is left as it was given.
    MetricRegion chroma = *region;
    if (l.chromaWidth > 0 && l.chromaHeight > 0) {
      const int hd = l.lumaWidth / l.chromaWidth, vd = l.lumaHeight / l.chromaHeight;
      if (hd > 0) chroma.x1 /= hd, chroma.x2 /= hd;
      if (vd > 0) chroma.y1 /= vd, chroma.y2 /= vd;
    }
    values.u = static_cast<float>(
        VqmPlaneInRegion(chroma, FirstChroma(frameA, l), FirstChroma(frameB, l), l.chromaWidth, l.chromaHeight));
    values.v = static_cast<float>(
        VqmPlaneInRegion(chroma, SecondChroma(frameA, l), SecondChroma(frameB, l), l.chromaWidth, l.chromaHeight));
    Record(values, n);
    return S_OK;
  }
};

}  // namespace

VELORAN_METRIC_PLUGIN_EXPORTS(CMetricVqm)
