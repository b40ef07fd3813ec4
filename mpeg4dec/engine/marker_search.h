#pragma once
// Start codes and markers found through the bit reader: the next start code
// (MPEG-4, or the 22-bit short video start code until an MPEG-4 one has been
// seen), a GOB start code, and a resync marker after the stuffing bits.
// The driver cuts pushed data with its own byte scan; these serve readers
// that stand inside a unit.

#include <cstdint>

#include "mpeg4dec/engine/core_bit_reader.h"

namespace mpeg4dec {

// Aligns, then moves to the next start code. MPEG-4: its 24-bit prefix is
// consumed and the value is the next byte; short video: nothing of it is
// consumed. streamMode and shortVideoHeader follow what was found. false
// when the data ran out.
bool FindNextStartCode(CoreBitReader& reader, int32_t& streamMode, int32_t& shortVideoHeader);

// A GOB start code (sixteen 0s and a 1) beginning within the next eight bit
// positions: the bits before it are consumed, the code is not.
bool FindGobStartCode(CoreBitReader& reader);

// An H.263 slice start code next: up to seven zero bits of stuffing, then
// sixteen 0s and a 1. Nothing is consumed; `stuffing` tells how many bits
// come before the code.
bool SliceStartCodeNext(const CoreBitReader& reader, int& stuffing);

// A 0 and 1s to the byte boundary, then length - 1 zeros and a one.
bool MarkerFollowsStuffing(const CoreBitReader& reader, int length);

// The same, asked before every macroblock: a marker of 17 bits or more
// fills the two bytes after the stuffing's last with zeros, and most
// macroblocks are told by those two.
inline bool IsResyncMarkerNext(const CoreBitReader& reader, int length) {
  const int64_t pos = reader.BitPosition();
  const size_t after = static_cast<size_t>(pos >> 3) + 1;
  if (length > 16 && pos >= 0 && after + 2 <= reader.Size() && (reader.Data()[after] | reader.Data()[after + 1]) != 0)
    return false;
  return MarkerFollowsStuffing(reader, length);
}

}  // namespace mpeg4dec
