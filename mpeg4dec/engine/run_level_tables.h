#pragma once
// Texture-coefficient code words looked up straight to their events: run,
// level magnitude and last, so the coefficient loop needs one table read
// for the common codes. Every code word of at most kPrimaryBits bits is
// resolved by the primary table, indexed by the next kPrimaryBits stream
// bits; the rarer longer ones by a block of a secondary table that the
// primary entry of their prefix names.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mpeg4dec/engine/standard_tables.h"

namespace mpeg4dec {

struct RunLevelEntry {
  uint8_t length;  // bits of the code word without its sign bit; 0: see RunLevelTable
  uint8_t run;
  uint8_t last;
  uint8_t level;   // magnitude; 0 for the escape code, whose event follows it
};

class RunLevelTable {
 public:
  static constexpr int kPrimaryBits = 9;
  static constexpr int kSecondaryBits = 3;
  static constexpr int kMaxCodeBits = kPrimaryBits + kSecondaryBits;
  // The largest level magnitude an entry holds (the standard tables' is 27):
  // bounds what dequantising a table code can reach.
  static constexpr int kMaxLevel = 27;

  // From code words of at most kMaxCodeBits bits (value `escape` for the
  // escape code, others numbering `events`). False when a word is longer
  // or not of '0' and '1', or a level exceeds kMaxLevel.
  bool Build(const VlcCodeText* codes, const CoefficientEvent* events, int escape);

  // The entry of the code word the top bits of `ahead` begin with (most
  // significant bit first); length 0 when no code word begins there.
  const RunLevelEntry& Lookup(uint64_t ahead) const {
    const RunLevelEntry& e = primary_[ahead >> (64 - kPrimaryBits)];
    if (e.length != 0 || e.run == 0) return e;
    // A prefix of longer code words: `run` names its secondary block.
    const size_t block = size_t{e.run} - 1;
    return secondary_[(block << kSecondaryBits) | ((ahead >> (64 - kMaxCodeBits)) & ((1u << kSecondaryBits) - 1))];
  }

 private:
  std::array<RunLevelEntry, size_t{1} << kPrimaryBits> primary_{};
  std::vector<RunLevelEntry> secondary_;
};

}  // namespace mpeg4dec
