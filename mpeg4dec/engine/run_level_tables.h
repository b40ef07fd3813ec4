#pragma once
// Texture-coefficient code words looked up straight to their events: run,
// signed level and last, so the coefficient loop needs one table read for
// the common codes. An entry covers a code word with the sign bit after it,
// so it holds the level with its sign and the bits the whole event takes.
// Every code word of at most kPrimaryBits - 1 bits (kPrimaryBits with its
// sign) is resolved by the primary table, indexed by the next kPrimaryBits
// stream bits; the rarer longer ones by a block of a secondary table that
// the primary entry of their prefix names.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mpeg4dec/engine/standard_tables.h"

namespace mpeg4dec {

struct RunLevelEntry {
  // Bits the event takes: the code word and its sign bit; the escape code's
  // own bits (its event follows them). 0: see RunLevelTable.
  uint8_t skip;
  // run + 1: scan positions from the previous coefficient; kLastAdvance
  // more for the block's last coefficient, so the loop's one test of the
  // position past the block catches both the block's end and a bad run.
  uint8_t advance;
  uint8_t last;
  int8_t level;     // 0 for the escape code and for entries without a code word

  static constexpr uint8_t kLastAdvance = 128;
  int Run() const { return (advance - 1) & 63; }
};

class RunLevelTable {
 public:
  static constexpr int kPrimaryBits = 11;
  static constexpr int kSecondaryBits = 2;
  // The longest code word with its sign bit.
  static constexpr int kMaxCodeBits = kPrimaryBits + kSecondaryBits;
  // The largest level magnitude an entry holds (the standard tables' is 27):
  // bounds what dequantising a table code can reach.
  static constexpr int kMaxLevel = 27;

  // From code words of at most kMaxCodeBits - 1 bits (value `escape` for the
  // escape code, others numbering `events`). False when a word is longer
  // or not of '0' and '1', a level is 0 or exceeds kMaxLevel, or a run
  // passes 63.
  bool Build(const VlcCodeText* codes, const CoefficientEvent* events, int escape);

  // The primary entry of the top kPrimaryBits bits of `ahead`: a code
  // word's event when its level is not 0.
  const RunLevelEntry& Primary(uint64_t ahead) const { return primary_[ahead >> (64 - kPrimaryBits)]; }
  // The entry of the code word the top bits of `ahead` begin with (most
  // significant bit first); skip 0 when no code word begins there.
  const RunLevelEntry& Lookup(uint64_t ahead) const {
    const RunLevelEntry& e = Primary(ahead);
    if (e.skip != 0 || e.advance == 0) return e;
    // A prefix of longer code words: `advance` names its secondary block.
    const size_t block = size_t{e.advance} - 1;
    return secondary_[(block << kSecondaryBits) | ((ahead >> (64 - kMaxCodeBits)) & ((1u << kSecondaryBits) - 1))];
  }

 private:
  std::array<RunLevelEntry, size_t{1} << kPrimaryBits> primary_{};
  std::vector<RunLevelEntry> secondary_;
};

}  // namespace mpeg4dec
