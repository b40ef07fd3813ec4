#pragma once
// Reads fields of up to 64 bits for the MPEG-4 systems syntax, whose time
// stamps and clock references may be wider than one 32-bit read.

#include <cstdint>

#include "spl/bitstream_reader.h"

namespace SPL_MPEG4 {

// n bits (0 to 64), right-aligned.
inline uint64_t ReadBits64(SPL::BitstreamReader& r, uint32_t n) {
  if (n <= 32) return r.ReadBits(n);
  const uint64_t high = r.ReadBits(n - 32);
  return high << 32 | r.ReadBits(32);
}

}  // namespace SPL_MPEG4
