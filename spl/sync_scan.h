#pragma once
// Search for the sync words of audio frames that begin with a byte 0xFF
// (ADTS, MPEG audio): memchr finds each 0xFF, then the bits of the next byte
// that belong to the sync word are tested.

#include <cstdint>
#include <cstring>

namespace SPL {

// The first p in [from, last] with p[0] == 0xFF and (p[1] & mask) == mask,
// or null. Reads up to last + 1.
inline const uint8_t* ScanSync(const uint8_t* from, const uint8_t* last, uint8_t mask) {
  for (const uint8_t* p = from; p <= last; ++p) {
    p = static_cast<const uint8_t*>(std::memchr(p, 0xFF, static_cast<size_t>(last - p) + 1));
    if (!p) return nullptr;
    if ((p[1] & mask) == mask) return p;
  }
  return nullptr;
}

}  // namespace SPL
