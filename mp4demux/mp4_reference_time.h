#pragma once
// Seconds on a track's time line as 100 ns units. Edit lists and sample
// durations can make times no int64 holds: those are pinned to the ends of
// the range, so a file keeps playing as far as its times allow.

#include <cstdint>

namespace mp4demux {

inline int64_t SecondsToUnits(double seconds) {
  const double units = seconds * 10'000'000.0;
  if (!(units > -9.2e18)) return INT64_MIN;
  if (!(units < 9.2e18)) return INT64_MAX;
  return static_cast<int64_t>(units);
}

}  // namespace mp4demux
