// The VQM plug-in: the DCT-based visual quality metric per plane over the
// 8×8 blocks the region selects, normalised by the blocks measured.

#include "metrics/common/metric_plugin.h"
#include "rawplayer/metrickernels/quality_planes.h"

namespace {

class CMetricVqm : public MetricObject {
 public:
  HRESULT Compute(MetricRegion* region, BYTE* frameA, BYTE* frameB, PlaneLayout* layout, int, int n) override {
    if (!region || !frameA || !frameB || !layout) return E_POINTER;
    const PlaneLayout& l = *layout;
    cur_.y = static_cast<float>(VqmPlaneInRegion(*region, frameA, frameB, l.lumaWidth, l.lumaHeight));
    // The chroma planes take the region in chroma units. The conversion is
    // made on a copy: the caller's region is left as it was given.
    MetricRegion chroma = *region;
    if (l.chromaWidth > 0 && l.chromaHeight > 0) {
      const int hd = l.lumaWidth / l.chromaWidth, vd = l.lumaHeight / l.chromaHeight;
      if (hd > 0) chroma.x1 /= hd, chroma.x2 /= hd;
      if (vd > 0) chroma.y1 /= vd, chroma.y2 /= vd;
    }
    cur_.u = static_cast<float>(
        VqmPlaneInRegion(chroma, FirstChroma(frameA, l), FirstChroma(frameB, l), l.chromaWidth, l.chromaHeight));
    cur_.v = static_cast<float>(
        VqmPlaneInRegion(chroma, SecondChroma(frameA, l), SecondChroma(frameB, l), l.chromaWidth, l.chromaHeight));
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

VELORAN_METRIC_PLUGIN_EXPORTS(CMetricVqm)
