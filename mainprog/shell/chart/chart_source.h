#pragma once
// ChartSource: what the chart bar reads of the open stream — the pictures in
// stream order with their statistics, the current one, and the three sizes
// it scales to.

#include <cstdint>
#include <optional>

#include "mainprog/backend/frame_records.h"

class ChartSource {
 public:
  virtual ~ChartSource() = default;
  virtual bool IsOpen() const = 0;
  virtual int32_t FrameCount() const = 0;
  // The picture at stream-order position `index`, none outside the list.
  virtual std::optional<FrameRecord> Frame(int32_t index) const = 0;
  // The current picture's stream-order position.
  virtual int32_t CurrentIndex() const = 0;
  // The size drawn as a full-height bar (the user may change it).
  virtual uint32_t ChartMaximum() const = 0;
  // The fixed scale of the bitrate lines.
  virtual uint32_t LargestSize() const = 0;
  // The height of the average line: the file size over the picture count.
  virtual int32_t AverageSize() const = 0;
};
