#pragma once
// What every metric plug-in shares: the reference-counted object base, the
// count of live objects, and the three exports.

#include "metrics/common/quality_metric.h"
#include "platform/com/server.h"

// Live metric objects of this plug-in (each shared object has its own).
inline long MetricObjectCount() { return ModuleLock::Count(); }

// Base of the metric objects: IUnknown with an interlocked count; the
// object counts itself in MetricObjectCount while it lives.
using MetricObject = ComObject<IQualityMetric>;

// Per-plane values in the order of GetValues: Y, first chroma, second chroma.
struct PlaneTriple {
  float y = 0, u = 0, v = 0;
};

inline HRESULT StoreValues(const PlaneTriple& cur, const PlaneTriple& avg, float* curY, float* curU, float* curV,
                           float* avgY, float* avgU, float* avgV, float scale = 1.0f) {
  if (!curY || !curU || !curV || !avgY || !avgU || !avgV) return E_POINTER;
  *curY = cur.y * scale;
  *curU = cur.u * scale;
  *curV = cur.v * scale;
  *avgY = avg.y * scale;
  *avgU = avg.u * scale;
  *avgV = avg.v * scale;
  return S_OK;
}

// Running mean with the host's pair counter n: the first pair's value, then
// (n·average + current)/(n + 1).
inline void UpdateAverage(float& average, float current, int n) {
  average = n <= 0 ? current : (static_cast<float>(n) * average + current) / (static_cast<float>(n) + 1.0f);
}

// (Y + U + V)·⅓ of the current and of the average values.
inline HRESULT ThirdsOfSums(const PlaneTriple& cur, const PlaneTriple& avg, float* curOut, float* avgOut) {
  if (!curOut || !avgOut) return E_POINTER;
  constexpr float kThird = 0.33333334f;
  *curOut = (cur.y + cur.u + cur.v) * kThird;
  *avgOut = (avg.y + avg.u + avg.v) * kThird;
  return S_OK;
}

// Base of the metrics whose running value per plane is the mean of the
// per-pair values since the last reset, combined as (Y + U + V)·⅓.
class PlaneMeanMetric : public MetricObject {
 public:
  HRESULT Reset() override {
    avg_ = cur_;
    return S_OK;
  }

  HRESULT GetValues(float* curY, float* curU, float* curV, float* avgY, float* avgU, float* avgV) override {
    return StoreValues(cur_, avg_, curY, curU, curV, avgY, avgU, avgV);
  }

  HRESULT GetYuvValues(float* cur, float* avg) override { return ThirdsOfSums(cur_, avg_, cur, avg); }

 protected:
  // Takes one pair's values; n is the host's pair counter.
  void Record(const PlaneTriple& values, int n) {
    cur_ = values;
    UpdateAverage(avg_.y, cur_.y, n);
    UpdateAverage(avg_.u, cur_.u, n);
    UpdateAverage(avg_.v, cur_.v, n);
  }

 private:
  PlaneTriple avg_;
  PlaneTriple cur_;
};

// The plane offsets of a layout: Y at 0, then the two chroma planes.
inline const BYTE* FirstChroma(const BYTE* frame, const PlaneLayout& l) { return frame + l.chromaOffset; }
inline const BYTE* SecondChroma(const BYTE* frame, const PlaneLayout& l) { return frame + l.SecondChromaOffset(); }

// Defines GetMetricInterface, DllCanUnloadNow and DllGetClassObject for the
// plug-in whose object class is `MetricClass`.
#define VELORAN_METRIC_PLUGIN_EXPORTS(MetricClass)                                              \
  extern "C" VELORAN_EXPORT HRESULT GetMetricInterface(void** ppv) {                            \
    return CreateComObject<MetricClass>(IID_IQualityMetric, ppv);                               \
  }                                                                                             \
  extern "C" VELORAN_EXPORT HRESULT DllCanUnloadNow() {                                         \
    return MetricObjectCount() == 0 ? S_OK : S_FALSE;                                           \
  }                                                                                             \
  /* The plug-ins offer no class objects: the host reaches them only through */                 \
  /* GetMetricInterface. */                                                                     \
  extern "C" VELORAN_EXPORT HRESULT DllGetClassObject(REFCLSID, REFIID, void** ppv) {           \
    if (ppv) *ppv = nullptr;                                                                    \
    return CLASS_E_CLASSNOTAVAILABLE;                                                           \
  }
