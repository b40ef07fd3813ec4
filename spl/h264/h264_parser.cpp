#include "spl/h264/h264_parser.h"

#include <cstring>

#include "spl/prefix_scan.h"
#include "spl/zero_pair_presence.h"

namespace SPL_H264 {

// A prefix begins with two zero bytes, which are rare in coded data: the
// third byte is tested only where they are (a search for the 01 byte stops
// far more often: coded data holds it about one byte in a hundred). A prefix
// found at q is a four-byte start code at q - 1 when that byte is a zero the
// search may report.
const uint8_t* H264Parser::Scan(const uint8_t* from, const uint8_t* last) const {
  // A test at p reads p..p + 3, so bytes up to last + 3 may be read: a
  // three-byte prefix at last + 1 still gives a four-byte code at last.
  const uint8_t* const end = last + 4;
  const uint8_t* q = SPL::FindStartCodePrefix(from, end, 0xFF, 0x01);
  if (q > last + 1) return nullptr;
  if (q > from && q[-1] == 0) return q - 1;
  return q <= last ? q : nullptr;
}

bool H264Parser::FindsNoUnitAfter(const uint8_t* tail, const uint8_t* piece, uint32_t size) const {
  constexpr uint32_t kTail = 8;
  if (GetMinimumTail() != kTail || size <= kTail) return false;
  const uint8_t* const last = piece + size - 1 - kTail;
  // Joined, tail and piece are searched at positions 0 .. size - 1, as
  // FindNext searches them (it leaves the minimum tail for the next call).
  // A unit at one of the tail's positions needs two zero bytes in a row
  // among the tail and the piece's first byte, which are rare; only then
  // are those positions searched.
  if (SPL::HasZeroPairInEightThen(tail, piece[0])) return TailAndPieceHoldNoUnit(tail, piece, last);
  // The usual piece: no call but the last, so no stack either.
#if defined(__SSE2__)
  if (SPL::prefix_scan::kChosenForm == SPL::prefix_scan::Form::kAvx2 && last + 3 - piece >= 33)
    return PieceHoldsNoUnitAvx2(piece, last);
#endif
  return PieceHoldsNoUnit(piece, last);
}

bool H264Parser::TailAndPieceHoldNoUnit(const uint8_t* tail, const uint8_t* piece, const uint8_t* last) const {
  return !FindsUnitInTail(tail, piece) && PieceHoldsNoUnit(piece, last);
}

// In a copy that holds the piece's first three bytes as well (a test reads
// four bytes).
bool H264Parser::FindsUnitInTail(const uint8_t* tail, const uint8_t* piece) const {
  constexpr uint32_t kTail = 8;
  uint8_t joint[kTail + 3];
  std::memcpy(joint, tail, kTail);
  std::memcpy(joint + kTail, piece, 3);
  return Scan(joint, joint + kTail - 1) != nullptr;
}

// A unit at one of the piece's positions needs a prefix there or at the
// next position (a four-byte code), which begins with two zero bytes: most
// pieces hold none.
bool H264Parser::PieceHoldsNoUnit(const uint8_t* piece, const uint8_t* last) const {
  return !SPL::HasZeroPair(piece, last + 3) || Scan(piece, last) == nullptr;
}

#if defined(__SSE2__)
__attribute__((target("avx2"))) bool H264Parser::PieceHoldsNoUnitAvx2(const uint8_t* piece,
                                                                     const uint8_t* last) const {
  return !SPL::zero_pair_presence::AnyAvx2(piece, last + 3) || Scan(piece, last) == nullptr;
}
#endif

}  // namespace SPL_H264
