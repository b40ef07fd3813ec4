#pragma once
// The units of a start-code stream (MPEG-1/2 video, H.264 Annex B): each
// from the byte after its 00 00 01 prefix to the next prefix, trailing zero
// bytes (the next start code's leading zero, stuffing) left out.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace outside {

// The units before the first one whose first byte `stop` accepts, without
// looking past that unit's start code; the offset of its start code, or
// the size of `bytes` when no unit stops the scan. `stop` must refuse 0:
// a unit with any other first byte is never empty, so stopping there
// leaves out no unit the whole scan would have given.
template <class Stop, class Fn>
size_t ForEachStartCodeUnitBefore(std::span<const uint8_t> bytes, Stop&& stop, Fn&& fn) {
  const uint8_t* p = bytes.data();
  const uint8_t* end = p + bytes.size();
  auto next = [end](const uint8_t* from) -> const uint8_t* {
    // The third byte of a prefix is 1; look for it, then check the two zeros.
    for (const uint8_t* q = from + 2; q < end;) {
      const void* one = std::memchr(q, 1, static_cast<size_t>(end - q));
      if (!one) return end;
      q = static_cast<const uint8_t*>(one);
      if (q[-1] == 0 && q[-2] == 0) return q - 2;
      ++q;
    }
    return end;
  };
  if (bytes.size() < 3) return bytes.size();
  const uint8_t* start = next(p);
  while (start < end) {
    const uint8_t* unit = start + 3;
    if (unit < end && stop(*unit)) return static_cast<size_t>(start - p);
    const uint8_t* following = unit < end ? next(unit) : end;
    const uint8_t* last = following;
    while (last > unit && last[-1] == 0) --last;
    if (last > unit) fn(unit, static_cast<size_t>(last - unit));
    start = following;
  }
  return bytes.size();
}

template <class Fn>
void ForEachStartCodeUnit(std::span<const uint8_t> bytes, Fn&& fn) {
  ForEachStartCodeUnitBefore(bytes, [](uint8_t) { return false; }, fn);
}

}  // namespace outside
