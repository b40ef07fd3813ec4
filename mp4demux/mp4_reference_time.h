#pragma once
// Seconds on a track's time line as 100 ns units. Edit lists and sample
// durations can make times no int64 holds: those are pinned to the ends of
// the range, so a file keeps playing as far as its times allow.

#include <cmath>
#include <cstdint>

namespace mp4demux {

inline int64_t SecondsToUnits(double seconds) {
  const double units = seconds * 10'000'000.0;
  if (!(units > -9.2e18)) return INT64_MIN;
  if (!(units < 9.2e18)) return INT64_MAX;
  return static_cast<int64_t>(units);
}

// The nearest 100 ns unit: gives back exactly the units a time was made of.
inline int64_t SecondsToNearestUnits(double seconds) {
  const double units = seconds * 10'000'000.0;
  if (!(units > -9.2e18)) return INT64_MIN;
  if (!(units < 9.2e18)) return INT64_MAX;
  return std::llround(units);
}

// A time in a track's media units (a whole number, as the sample tables
// sum them) as 100 ns units, rounded to the nearest from the whole numbers
// themselves: one media time always gives one value, however it was
// summed.
inline int64_t MediaUnitsToUnits(double units, uint32_t timescale) {
  if (timescale == 0 || std::isnan(units)) return 0;
  if (!(units > -9.2e18)) return INT64_MIN;
  if (!(units < 9.2e18)) return INT64_MAX;
  const __int128 scaled = static_cast<__int128>(static_cast<int64_t>(units)) * 10'000'000;
  const __int128 half = timescale / 2;
  const __int128 rounded = (scaled >= 0 ? scaled + half : scaled - half) / timescale;
  if (rounded > INT64_MAX) return INT64_MAX;
  if (rounded < INT64_MIN) return INT64_MIN;
  return static_cast<int64_t>(rounded);
}

// a + b pinned to the range.
inline int64_t AddUnits(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? INT64_MAX : INT64_MIN;
}

// a - b pinned to the range.
inline int64_t SubtractUnits(int64_t a, int64_t b) {
  int64_t difference = 0;
  if (!__builtin_sub_overflow(a, b, &difference)) return difference;
  return b < 0 ? INT64_MAX : INT64_MIN;
}

}  // namespace mp4demux
