#pragma once
// A stream for the chart's tests: pictures in a table, the current one and
// the three sizes set by the test.

#include <vector>

#include "mainprog/shell/chart/chart_source.h"

class FakeChartSource : public ChartSource {
 public:
  // `count` pictures of `size` bytes, types cycling I, P, B.
  static FakeChartSource OfSize(int32_t count, int32_t size, uint32_t maximum) {
    FakeChartSource s;
    for (int32_t i = 0; i < count; ++i) {
      FrameRecord r;
      r.index = r.number = i;
      r.type = i % 3;
      r.size = size;
      s.frames.push_back(r);
    }
    s.maximum = s.largest = maximum;
    return s;
  }

  bool IsOpen() const override { return open; }
  int32_t FrameCount() const override { return static_cast<int32_t>(frames.size()); }
  std::optional<FrameRecord> Frame(int32_t i) const override {
    if (i < 0 || i >= FrameCount()) return std::nullopt;
    return frames[static_cast<size_t>(i)];
  }
  int32_t CurrentIndex() const override { return current; }
  uint32_t ChartMaximum() const override { return maximum; }
  uint32_t LargestSize() const override { return largest; }
  int32_t AverageSize() const override { return average; }

  bool open = true;
  std::vector<FrameRecord> frames;
  int32_t current = 0;
  uint32_t maximum = 0;
  uint32_t largest = 0;
  int32_t average = 0;
};
