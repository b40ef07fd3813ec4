#pragma once
// Searches for the 00 00 01 prefixes of MPEG systems start codes, and for
// the end of a packet whose length is not given.

#include <cstdint>

#include "spl/prefix_scan.h"

namespace SPL_PS {

// The offset of the first 00 00 01 prefix at p (with p + 4 <= size) for which
// accept(p, bytes from p to the end) holds; -1 when there is none.
template <class Accept>
int64_t ScanStartCodes(const uint8_t* data, uint32_t size, Accept accept) {
  if (!data || size < 4) return -1;
  const uint8_t* p = data;
  const uint8_t* const last = data + size - 4;
  while (p <= last) {
    p = SPL::FindStartCodePrefix(p, last + 3, 0xFF, 0x01);
    if (p > last) return -1;
    if (accept(p, static_cast<uint32_t>(data + size - p))) return p - data;
    p += 3;
  }
  return -1;
}

// How many of the last bytes may be the beginning of a PES start code or
// pack header that the data ends too early to judge (0 to 4).
uint32_t UndecidedTail(const uint8_t* data, uint32_t size);

// FindNextPESStart: the first PES start code or MPEG-2 pack header; -1 when
// there is none.
int64_t FindNextPESStart(const uint8_t* data, uint32_t size);

// Where a packet whose length is not given ends in data, which continues it:
// at the next start that FindNext-style search `find` reports (found), or
// else before the undecided tail, which waits for more data.
struct PacketEnd {
  uint32_t length;  // bytes of data that belong to the packet
  bool found;       // a start code ends the packet at `length`
};
PacketEnd FindPacketEnd(const uint8_t* data, uint32_t size, int64_t (*find)(const uint8_t*, uint32_t));

}  // namespace SPL_PS
