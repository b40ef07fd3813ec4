#pragma once
// What the recording test plug-ins remember of each Compute call.

#include <cstdint>

#include "metrics/common/quality_metric.h"

struct RecordedCompute {
  MetricRegion region;  // as received
  uint8_t firstByteA = 0, firstByteB = 0;
  PlaneLayout layout;
  int frameIndex = 0;
};

// extern "C" int RecordedComputes(RecordedCompute* out, int max): the calls so far.
using RecordedComputesFunction = int (*)(RecordedCompute* out, int max);
