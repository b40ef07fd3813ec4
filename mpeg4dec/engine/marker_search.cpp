#include "mpeg4dec/engine/marker_search.h"

namespace mpeg4dec {

bool FindNextStartCode(CoreBitReader& reader, int32_t& streamMode, int32_t& shortVideoHeader) {
  reader.AlignToByte();
  // A start code needs its four bytes (the value included) in the data.
  while (reader.BitsLeft() >= 32) {
    const uint32_t window = reader.PeekBits(32);
    if ((window >> 8) == 0x000001) {
      reader.SkipBits(24);
      shortVideoHeader = 0;
      streamMode = 1;
      return true;
    }
    if ((window >> 10) == 0x20 && streamMode != 1) {
      shortVideoHeader = 1;
      streamMode = 2;
      return true;
    }
    reader.SkipBits(8);
  }
  return false;
}

bool FindGobStartCode(CoreBitReader& reader) {
  const uint32_t window = reader.PeekBits(24);
  for (int k = 0; k < 8; ++k) {
    if (((window >> (7 - k)) & 0x1FFFF) == 1) {
      reader.SkipBits(k);
      return true;
    }
  }
  return false;
}

bool SliceStartCodeNext(const CoreBitReader& reader, int& stuffing) {
  // Up to seven zero bits of stuffing, then 16 zeros and a one.
  const uint32_t window = reader.PeekBits(24);
  for (int k = 0; k < 8; ++k) {
    if ((window >> (7 - k)) == 1) {
      stuffing = k;
      return reader.BitsLeft() >= k + 17;
    }
  }
  return false;
}

bool MarkerFollowsStuffing(const CoreBitReader& reader, int length) {
  // One look at the stream for the stuffing (to the byte boundary, or a
  // whole byte when aligned) and the marker after it.
  const int count = 8 - static_cast<int>(reader.BitPosition() & 7);
  const uint64_t ahead = reader.PeekBits64();
  if (ahead >> (64 - count) != (uint64_t{1} << (count - 1)) - 1) return false;
  return (ahead << count) >> (64 - length) == 1;
}

}  // namespace mpeg4dec
