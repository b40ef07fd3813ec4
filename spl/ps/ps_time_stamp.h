#pragma once
// The 33-bit 90 kHz time stamps of MPEG systems (PTS, DTS, SCR base): how
// they are coded in PES, pack and packet headers, and how two of them are
// compared across the wrap of the counter.

#include <cstdint>

#include "spl/bitstream_reader.h"

namespace SPL_PS {

// Values run from 0 to kTimeStampWrap - 1 and then start again at 0.
constexpr int64_t kTimeStampWrap = int64_t{1} << 33;

// later - earlier, modulo 2^33, as a signed value in [-2^32, 2^32): a stamp
// just after the wrap counts as later than one just before it.
constexpr int64_t TimeStampDelta(int64_t later, int64_t earlier) {
  const int64_t d = (later - earlier) & (kTimeStampWrap - 1);
  return d >= kTimeStampWrap / 2 ? d - kTimeStampWrap : d;
}

// A stamp from its 36 coded bits, right-aligned in `coded`: [32..30],
// marker, [29..15], marker, [14..0], marker. False when a marker bit is
// not 1.
inline bool DecodeTimeStamp(uint64_t coded, int64_t* value) {
  const auto high = static_cast<uint32_t>(coded >> 18 & 0x3FFFF);  // [32..30], marker, [29..16]
  const auto low = static_cast<uint32_t>(coded & 0x3FFFF);         // [15], marker, [14..0], marker
  *value = int64_t{high >> 15} << 30 | int64_t{high & 0x3FFF} << 16 | int64_t{low >> 17} << 15 | (low >> 1 & 0x7FFF);
  return (high >> 14 & 1) != 0 && (low >> 16 & 1) != 0 && (low & 1) != 0;
}

// The same read from r, as two halves of 18 bits.
inline bool ReadTimeStamp(SPL::BitstreamReader& r, int64_t* value) {
  const uint64_t high = r.ReadBits(18);
  return DecodeTimeStamp(high << 18 | r.ReadBits(18), value);
}

// A PES header's five bytes at p: a 4-bit prefix (returned in *prefix),
// then a stamp.
// Each part is read from its own bytes: [32..30] from bits 3..1 of p[0],
// [29..15] and [14..0] from the two byte pairs after it less their last
// bit, which is a marker, as is bit 0 of p[0].
inline bool DecodeTimeStamp(const uint8_t* p, int64_t* value, uint32_t* prefix) {
  *prefix = p[0] >> 4u;
  const uint32_t middle = (uint32_t{p[1]} << 8 | p[2]) >> 1;
  const uint32_t low = (uint32_t{p[3]} << 8 | p[4]) >> 1;
  *value = int64_t{p[0] >> 1 & 7} << 30 | int64_t{middle} << 15 | low;
  return (p[0] & p[2] & p[4] & 1) != 0;
}

}  // namespace SPL_PS
