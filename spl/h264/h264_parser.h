#pragma once
// Start-code finder of the H.264 byte stream (Annex B): a unit starts at
// 00 00 00 01 or 00 00 01, the four-byte form where the zero before the
// three-byte prefix belongs to the data searched. Units are reported while
// more than 8 bytes remain from them; at the end of the input, down to the
// four bytes of a start code and its NAL header byte.

#include <cstdint>

#include "spl/base_parser_simple.h"

namespace SPL_H264 {

class H264Parser final : public SPL::BaseParserSimple {
 public:
  H264Parser() : BaseParserSimple(4, 8, 4) {}

  // Every start code opens with two zero bytes: bytes without two in a row
  // hold no unit (the in-place processor's quiet buffers).
  static constexpr bool kUnitsOpenWithZeroPair = true;

  // Whether the first search over the minimum tail a call left unsearched
  // (GetMinimumTail() bytes at tail) followed by size more bytes at piece
  // finds no unit, the input not ending there. The in-place processor then
  // keeps the piece's last bytes as that search would, without copying the
  // piece behind the tail: most transport packets of a stream hold no start
  // code. False too for a piece not longer than the tail.
  bool FindsNoUnitAfter(const uint8_t* tail, const uint8_t* piece, uint32_t size) const;

 protected:
  bool IsStartCode(const uint8_t* p) const override {
    return p[0] == 0 && p[1] == 0 && (p[2] == 1 || (p[2] == 0 && p[3] == 1));
  }
  const uint8_t* Scan(const uint8_t* from, const uint8_t* last) const override;

 private:
  // FindsNoUnitAfter when the tail may hold a unit's zero bytes: its
  // positions and the piece's searched. Out of line, so that the usual piece
  // needs no stack.
  [[gnu::noinline]] bool TailAndPieceHoldNoUnit(const uint8_t* tail, const uint8_t* piece, const uint8_t* last) const;
  // FindsNoUnitAfter's positions in the tail (8 bytes), the piece's first
  // three bytes after it.
  bool FindsUnitInTail(const uint8_t* tail, const uint8_t* piece) const;
  // FindsNoUnitAfter's positions in the piece, piece .. last; the second
  // with the vector instructions in line, for 30 positions or more.
  [[gnu::noinline]] bool PieceHoldsNoUnit(const uint8_t* piece, const uint8_t* last) const;
#if defined(__SSE2__)
  bool PieceHoldsNoUnitAvx2(const uint8_t* piece, const uint8_t* last) const;
#endif
};

}  // namespace SPL_H264
