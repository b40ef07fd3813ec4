#pragma once
// A small test host: loads a metric plug-in by absolute path and drives it
// as the comparison program does (a fresh region copy per call, the pair
// counter n from 0 after each reset).

#include <array>
#include <string>

#include "metrics/common/quality_metric.h"
#include "platform/com/module_loader.h"

namespace metric_test {

// Absolute path of a built plug-in, e.g. PluginPath("psnr").
std::string PluginPath(const std::string& metric);

struct Values {
  std::array<float, 3> cur{};  // the GetValues slots Y, U, V
  std::array<float, 3> avg{};
  float curYuv = 0, avgYuv = 0;
};

class MetricHost {
 public:
  explicit MetricHost(const std::string& metric);
  ~MetricHost();
  MetricHost(const MetricHost&) = delete;
  MetricHost& operator=(const MetricHost&) = delete;

  bool Loaded() const { return metric_ != nullptr; }
  IQualityMetric* Metric() const { return metric_; }
  HMODULE Module() const { return module_; }

  // Computes one pair and reads every value back.
  Values Compute(const MetricRegion& region, const uint8_t* a, const uint8_t* b, const PlaneLayout& layout);
  void Reset();
  Values Read() const;

 private:
  HMODULE module_ = nullptr;
  IQualityMetric* metric_ = nullptr;
  int pairs_ = 0;
};

}  // namespace metric_test
