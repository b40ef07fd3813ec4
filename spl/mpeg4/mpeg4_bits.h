#pragma once
// Bit-level helpers shared by the MPEG-4 headers.

#include <cstdint>

#include "spl/bitstream_reader.h"

namespace SPL_MPEG4 {

// Reads 1 bits up to and including the next 0 bit and returns how many 1
// bits there were. Past the end the reader yields zeros, so the run ends
// there at the latest; long runs are taken a word at a time.
inline uint64_t ReadOnesRun(SPL::BitstreamReader& r) {
  uint64_t ones = 0;
  while (r.PeekBits(32) == 0xFFFFFFFFu) {
    r.SkipBits(32);
    ones += 32;
  }
  const uint32_t n = static_cast<uint32_t>(__builtin_clz(~r.PeekBits(32)));
  r.SkipBits(n + 1);
  return ones + n;
}

}  // namespace SPL_MPEG4
