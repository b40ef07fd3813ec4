/*
 * Expands a text list of variable-length codes into two lookup tables, so that a decoder can find
 * a coefficient event by indexing with the next bits. Words up to kPrimaryBits long fill primary
 * slots; longer ones go through a primary slot that links to a block in the secondary table.
 */
#include "mpeg4dec/engine/run_level_tables.h"

#include <cstring>

namespace mpeg4dec {

bool RunLevelTable::Build(const VlcCodeText* codes, const CoefficientEvent* events, int escape) {
  primary_.fill(RunLevelEntry{});
  secondary_.clear();
  // Every slot that `bits` (`length` of them, at most kMaxCodeBits) begin;
  // false when one is taken already (one word begins another: not a
  // prefix code).
  auto place = [&](uint32_t bits, int length, const RunLevelEntry& entry) {
    // A short word owns every slot it begins: one three bits shorter than kPrimaryBits fills 8.
    if (length <= kPrimaryBits) {
      const uint32_t first = bits << (kPrimaryBits - length);
      for (uint32_t index = first; index < first + (1u << (kPrimaryBits - length)); ++index) {
        RunLevelEntry& slot = primary_[index];
        if (slot.skip != 0 || slot.advance != 0) return false;
        slot = entry;
      }
      return true;
    }
    RunLevelEntry& prefix = primary_[bits >> (length - kPrimaryBits)];
    if (prefix.skip != 0) return false;
    if (prefix.advance == 0) {
      // The first longer word under this prefix opens its block.
      secondary_.resize(secondary_.size() + (size_t{1} << kSecondaryBits));
      // In a slot with skip 0, advance is a block number counted from 1, so 0 can mean empty. The
      // 256th block would wrap to 0 and is refused.
      prefix.advance = static_cast<uint8_t>(secondary_.size() >> kSecondaryBits);
      if (prefix.advance == 0) return false;  // more prefixes than a byte numbers
    }
    const size_t block = (size_t{prefix.advance} - 1) << kSecondaryBits;
    const uint32_t tail = bits & ((1u << (length - kPrimaryBits)) - 1);
    const uint32_t first = tail << (kMaxCodeBits - length);
    for (uint32_t index = first; index < first + (1u << (kMaxCodeBits - length)); ++index) {
      RunLevelEntry& slot = secondary_[block | index];
      if (slot.skip != 0) return false;
      slot = entry;
    }
    return true;
  };
  for (const VlcCodeText* c = codes; c->text; ++c) {
    const int length = static_cast<int>(std::strlen(c->text));
    // One bit is kept free for the sign added below.
    if (length == 0 || length >= kMaxCodeBits) return false;
    uint32_t code = 0;
    for (int i = 0; i < length; ++i) {
      if (c->text[i] != '0' && c->text[i] != '1') return false;
      code = code << 1 | uint32_t(c->text[i] - '0');
    }
    // The escape word carries no sign, so it is placed once. Its level of 0 sets it apart, as
    // events with level 0 are refused.
    if (c->value == escape) {
      if (!place(code, length, RunLevelEntry{static_cast<uint8_t>(length), 0, 0, 0})) return false;
      continue;
    }
    const CoefficientEvent& e = events[c->value];
    if (e.level == 0 || e.level > kMaxLevel || e.run > 63) return false;
    // The word once with each sign bit.
    for (uint32_t negative : {0u, 1u}) {
      const auto level = static_cast<int8_t>(negative ? -e.level : e.level);
      // Advance is the run plus the coefficient itself: run 3 gives 4, with kLastAdvance added on
      // the last event.
      const int advance = e.run + 1 + (e.last ? RunLevelEntry::kLastAdvance : 0);
      const RunLevelEntry entry{static_cast<uint8_t>(length + 1), static_cast<uint8_t>(advance), e.last, level};
      if (!place(code << 1 | negative, length + 1, entry)) return false;
    }
  }
  return true;
}

}  // namespace mpeg4dec
