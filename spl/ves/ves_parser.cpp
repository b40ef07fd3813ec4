#include "spl/ves/ves_parser.h"

#include <cstring>

#include "spl/prefix_scan.h"
#include "spl/zero_pair_presence.h"

namespace SPL_VES {

namespace {
constexpr bool IsSliceStartCode(uint8_t code) { return code >= 0x01 && code <= 0xAF; }
}  // namespace

// A test at p reads up to p + 2; a position up to last has at least the
// four bytes of a start code behind it, so p[3] is there too. Slice start
// codes are passed over within the search, which goes on from them.
const uint8_t* VESParser::Scan(const uint8_t* from, const uint8_t* last) const {
  const uint8_t* end = last + 3;
  if (!passOverSlices_) {
    const uint8_t* p = SPL::FindStartCodePrefix(from, end, 0xFF, 0x01);
    return p <= last ? p : nullptr;
  }
  bool passed = false;
  const uint8_t* p = SPL::FindZeroPairWhere(from, end, [&passed](const uint8_t* q) {
    if (q[2] != 0x01) return false;
    if (!IsSliceStartCode(q[3])) return true;
    passed = true;
    return false;
  });
  if (p <= last) return p;
  passedOver_ = passed;
  return nullptr;
}

bool VESParser::FindsNoUnitAfter(const uint8_t* tail, const uint8_t* piece, uint32_t size) const {
  const uint32_t tailSize = GetMinimumTail();
  if (tailSize != 10 || size <= tailSize) return false;
  // Joined, tail and piece are searched at positions 0 .. size - 1, as
  // FindNext searches them (it leaves the minimum tail for the next call).
  // A prefix at one of the tail's positions needs two zero bytes in a row
  // among the tail and the piece's first byte, which are rare; only then
  // are those positions searched, in a copy that reads the piece's first
  // three bytes as well.
  uint64_t head = 0;
  std::memcpy(&head, tail, 8);
  // Bytes 8 to 10 of the join, the rest set so that they are not zero.
  const uint64_t rest = uint64_t{tail[8]} | uint64_t{tail[9]} << 8 | uint64_t{piece[0]} << 16 | ~uint64_t{0} << 24;
  const uint64_t zeroHead = SPL::ZeroBytes(head), zeroRest = SPL::ZeroBytes(rest);
  const bool pairs = (zeroHead & zeroHead >> 8) != 0 || (zeroHead >> 56 & zeroRest) != 0 || (zeroRest & zeroRest >> 8) != 0;
  if (pairs) {
    uint8_t joint[13];
    std::memcpy(joint, tail, 10);
    std::memcpy(joint + 10, piece, 3);
    if (Scan(joint, joint + 9)) return false;
  }
  return Scan(piece, piece + size - 1 - tailSize) == nullptr;
}

}  // namespace SPL_VES
