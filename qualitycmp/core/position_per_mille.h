#pragma once
// A position as the sliders show it: per mille of the duration.

#include <cstdint>

// The time a graph answers when it does not know.
constexpr int64_t kMissingTime = 0x7FFFFFFFFFFFFFFF;

// position · 1000 / duration, 0 to 1000; 0 when either is missing or the
// duration is not positive.
inline int PerMille(int64_t position, int64_t duration) {
  if (position == kMissingTime || duration == kMissingTime || duration <= 0 || position <= 0) return 0;
  if (position >= duration) return 1000;
  // position < duration, so position · 1000 fits 128 bits and the result 0…999.
  return static_cast<int>(static_cast<__int128>(position) * 1000 / duration);
}
