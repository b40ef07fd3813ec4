#pragma once
// The chart's view of the navigator's open stream. The chart maximum starts
// at the stream's largest picture and may be set by the user.

#include <optional>

#include "mainprog/backend/navigator.h"
#include "mainprog/shell/chart/chart_source.h"

class NavigatorChartSource final : public ChartSource {
 public:
  explicit NavigatorChartSource(const CMNavigator* navigator) : navigator_(navigator) {}

  void SetChartMaximum(uint32_t maximum) { maximum_ = maximum; }
  // Back to the largest picture, as when a stream is opened.
  void ResetChartMaximum() { maximum_.reset(); }

  bool IsOpen() const override { return navigator_->IsOpen(); }
  int32_t FrameCount() const override { return navigator_->GetFrameCount(); }
  std::optional<FrameRecord> Frame(int32_t index) const override { return navigator_->GetFrame(index); }
  int32_t CurrentIndex() const override { return navigator_->CurrentPosition(); }
  uint32_t ChartMaximum() const override { return maximum_.value_or(LargestSize()); }
  uint32_t LargestSize() const override { return navigator_->Figures().largestSize; }
  int32_t AverageSize() const override { return navigator_->Figures().averageSizeFromFileSize; }

 private:
  const CMNavigator* navigator_;
  std::optional<uint32_t> maximum_;
};
