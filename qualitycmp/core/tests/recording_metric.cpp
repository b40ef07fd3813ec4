// A metric plug-in that measures nothing and records how the host calls it;
// it spoils the region it was given, so a host that reuses one region for
// the next plug-in is caught. Built twice under two names.
#include <cstdlib>
#include <mutex>
#include <vector>

#include "metrics/common/metric_plugin.h"
#include "qualitycmp/core/tests/recording_metric.h"

namespace {

std::mutex calls_mutex;
std::vector<RecordedCompute> calls;

class CRecordingMetric final : public MetricObject {
 public:
  HRESULT Compute(MetricRegion* region, BYTE* frameA, BYTE* frameB, PlaneLayout* layout, int, int frameIndex) override {
    std::lock_guard<std::mutex> hold(calls_mutex);
    calls.push_back({*region, frameA[0], frameB[0], *layout, frameIndex});
    *region = MetricRegion{-1, -1, -1, -1, -1};
    last_ = static_cast<float>(frameIndex);
    return S_OK;
  }
  HRESULT Reset() override { return S_OK; }
  HRESULT GetValues(float* curY, float* curU, float* curV, float* avgY, float* avgU, float* avgV) override {
    *curY = last_, *curU = 1, *curV = 2, *avgY = 3, *avgU = 4, *avgV = 5;
    return S_OK;
  }
  HRESULT GetYuvValues(float* cur, float* avg) override {
    *cur = 6, *avg = 7;
    return S_OK;
  }

 private:
  float last_ = 0;
};

}  // namespace

VELORAN_METRIC_PLUGIN_EXPORTS(CRecordingMetric)

extern "C" VELORAN_EXPORT int RecordedComputes(RecordedCompute* out, int max) {
  std::lock_guard<std::mutex> hold(calls_mutex);
  const int n = std::min<int>(max, static_cast<int>(calls.size()));
  for (int k = 0; k < n; ++k) out[k] = calls[static_cast<size_t>(k)];
  return n;
}
