/*
 * Loads a metric's shared object, obtains the metric through its exported GetMetricInterface, and
 * forwards compute, reset and read calls to it, reporting any result other than S_OK as a test
 * failure. A failed load leaves metric_ null, and the forwarding calls need it set, so Loaded()
 * has to hold before they are used.
 */
#include "metrics/tests/metric_host.h"

#include <gtest/gtest.h>

namespace metric_test {

std::string PluginPath(const std::string& metric) { return std::string(METRIC_PLUGIN_DIR) + "/metric_" + metric + ".so"; }

MetricHost::MetricHost(const std::string& metric) {
  module_ = CoLoadLibrary(PluginPath(metric));
  if (!module_) {
    ADD_FAILURE() << "cannot load " << PluginPath(metric) << ": " << CoLastLoadError();
    return;
  }
  auto get = reinterpret_cast<GetMetricInterfaceFunction>(GetProcAddress(module_, "GetMetricInterface"));
  if (!get) {
    ADD_FAILURE() << metric << " does not export GetMetricInterface";
    return;
  }
  void* object = nullptr;
  if (get(&object) != S_OK || !object) {
    ADD_FAILURE() << metric << ": GetMetricInterface failed";
    return;
  }
  metric_ = static_cast<IQualityMetric*>(object);
}

MetricHost::~MetricHost() {
  // Objects first, then the code that implements them.
  if (metric_) metric_->Release();
  if (module_) CoFreeLibrary(module_);
}

Values MetricHost::Compute(const MetricRegion& region, const uint8_t* a, const uint8_t* b, const PlaneLayout& layout) {
  MetricRegion copy = region;
  PlaneLayout layoutCopy = layout;
  // The post-increment numbers successive pairs 0, 1, 2 until Reset. The casts and local copies
  // exist because the interface takes writable pointers while callers pass const data.
  EXPECT_EQ(metric_->Compute(&copy, const_cast<BYTE*>(a), const_cast<BYTE*>(b), &layoutCopy, 0, pairs_++), S_OK);
  return Read();
}

void MetricHost::Reset() {
  EXPECT_EQ(metric_->Reset(), S_OK);
  pairs_ = 0;
}

Values MetricHost::Read() const {
  Values v;
  EXPECT_EQ(metric_->GetValues(&v.cur[0], &v.cur[1], &v.cur[2], &v.avg[0], &v.avg[1], &v.avg[2]), S_OK);
  EXPECT_EQ(metric_->GetYuvValues(&v.curYuv, &v.avgYuv), S_OK);
  return v;
}

}  // namespace metric_test
