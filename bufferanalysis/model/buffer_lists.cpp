/*
 * Stores model results as times in seconds with int32 values, passing each fullness through one
 * saturating conversion so that extreme doubles stay representable.
 */
#include "bufferanalysis/model/buffer_lists.h"

#include <cmath>
#include <limits>

namespace vessrin {

namespace {

int32_t Saturate(double value) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace

int32_t TruncateToInt32(double value) { return Saturate(std::trunc(value)); }

int32_t BitsAwayFromZero(double bytes) {
  double bits = bytes * 8;
  // Adding one before truncation rounds outward: 10.3 bytes are 82.4 bits, become 83.4 and give
  // 83.
  if (std::isfinite(bits) && bits != std::trunc(bits)) bits += bits > 0 ? 1 : -1;
  return Saturate(std::trunc(bits));
}

void FullnessPoints::Append(double time, double fullness) { points_.push_back({time, TruncateToInt32(fullness)}); }

double FullnessPoints::LastTime() const {
  return points_.empty() ? -std::numeric_limits<double>::infinity() : points_.back().time;
}

void BufferEvents::Append(double time, BufferEventCode code, double bytes) {
  events_.push_back({time, code, BitsAwayFromZero(bytes)});
}

}  // namespace vessrin
