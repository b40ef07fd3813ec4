// CAVLC coefficient levels read by table against the standard's reading
// bit by bit (level_prefix, then level_suffix of levelSuffixSize bits):
// every code that fits 16 bits, then the long codes and escapes, each
// followed by other bits that must stay unread.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "outside/h264walk/h264walk_bits.h"
#include "outside/h264walk/h264walk_cavlc_levels.h"
#include "tests/support/bit_writer.h"

namespace {

using namespace h264walk;
using test_support::BitWriter;

// Outcome of one reading of a level code. Both readers below return it, and a failed reading keeps
// the defaults -1 and 0, so value and length can be compared field by field whether or not the
// code was legal.
struct Plain {
  int64_t levelCode = -1;  // -1: no legal code
  int64_t bits = 0;        // consumed
};

// 9.2.2.1, one bit at a time.
Plain ReadPlain(const std::vector<uint8_t>& data, int suffixLength) {
  SliceBits in(data.data(), data.size());
  // Counts zeros up to the terminating one, which the loop consumes too. Prefix 24 is the last
  // accepted; a 25th zero ends the loop and gives the illegal result.
  int prefix = 0;
  while (prefix <= 24 && in.ReadBit() == 0) ++prefix;
  if (prefix > 24) return {};
  // With suffixLength 0 a prefix below 14 has no suffix at all, while prefix 14 has 4 bits. From
  // 15 on the size depends on the prefix alone: 12 bits at 15, 13 at 16.
  const int suffixSize = prefix == 14 && suffixLength == 0 ? 4 : prefix >= 15 ? prefix - 3 : suffixLength;
  int64_t suffix = 0;
  for (int i = 0; i < suffixSize; ++i) suffix = suffix << 1 | in.ReadBit();
  int64_t levelCode = (int64_t{std::min(15, prefix)} << suffixLength) + suffix;
  // The two corrections keep the ranges adjacent. With suffixLength 0, prefix 14 gives 14 to 29,
  // prefix 15 gives 30 to 4125, and prefix 16 starts at 15 + 15 + 8192 - 4096 = 4126.
  if (prefix >= 15 && suffixLength == 0) levelCode += 15;
  if (prefix >= 16) levelCode += (int64_t{1} << (prefix - 3)) - 4096;
  return {levelCode, in.Position()};
}

Plain ReadByTable(const std::vector<uint8_t>& data, int suffixLength) {
  SliceBits in(data.data(), data.size());
  const int64_t levelCode = ReadLevelCode(in, suffixLength);
  // Checked first so that a failure yields the same result as in ReadPlain, whatever value or
  // position the reader left.
  if (in.Failed()) return {};
  return {levelCode, in.Position()};
}

TEST(CavlcLevels, EveryShortCodeReadsAsBitByBit) {
  // Windows start at 1, so a one bit lies within the first 16 and the prefix is at most 15. The
  // longest code is then 15 + 1 + 12 = 28 bits, inside the 32 written.
  for (int suffixLength = 0; suffixLength <= 6; ++suffixLength)
    for (uint32_t window = 1; window < (1u << 16); ++window) {
      // The window, then bits that belong to the next syntax element.
      const std::vector<uint8_t> data = BitWriter().Bits(window, 16).Bits(0xA5C3, 16).Take();
      const Plain plain = ReadPlain(data, suffixLength);
      const Plain table = ReadByTable(data, suffixLength);
      ASSERT_EQ(table.levelCode, plain.levelCode) << "suffixLength " << suffixLength << " bits " << window;
      ASSERT_EQ(table.bits, plain.bits) << "suffixLength " << suffixLength << " bits " << window;
    }
}

TEST(CavlcLevels, LongCodesAndEscapesReadAsBitByBit) {
  struct Case {
    int prefix;
    int suffixLength;
  };
  std::vector<Case> cases;
  for (int suffixLength = 0; suffixLength <= 6; ++suffixLength)
    for (int prefix : {7, 8, 12, 13, 14, 15, 16, 17, 20, 23, 24}) cases.push_back({prefix, suffixLength});
  for (const Case& c : cases) {
    const int suffixSize = c.prefix == 14 && c.suffixLength == 0 ? 4 : c.prefix >= 15 ? c.prefix - 3 : c.suffixLength;
    const uint64_t top = suffixSize ? (uint64_t{1} << suffixSize) - 1 : 0;
    for (uint64_t suffix : {uint64_t{0}, uint64_t{1}, top / 2, top}) {
      // Without a suffix top is 0, so the candidate 1 has to be clamped.
      suffix = std::min(suffix, top);
      BitWriter w;
      w.Bits(0, c.prefix).Bits(1, 1);
      if (suffixSize) w.Bits(suffix, suffixSize);
      const std::vector<uint8_t> data = w.Bits(0x5A3C, 16).Take();
      const Plain plain = ReadPlain(data, c.suffixLength);
      const Plain table = ReadByTable(data, c.suffixLength);
      // Two failed readings would compare equal, so the expected one must be legal.
      ASSERT_GE(plain.levelCode, 0);
      EXPECT_EQ(table.levelCode, plain.levelCode) << "prefix " << c.prefix << " suffixLength " << c.suffixLength;
      EXPECT_EQ(table.bits, plain.bits) << "prefix " << c.prefix << " suffixLength " << c.suffixLength;
    }
  }
}

TEST(CavlcLevels, PrefixesPastTheLongestLevelFail) {
  // 25 is the first prefix past the limit.
  for (int prefix : {25, 31, 40}) {
    SCOPED_TRACE(prefix);
    const std::vector<uint8_t> data = BitWriter().Bits(0, prefix).Bits(1, 1).Bits(0xFFFF, 16).Take();
    SliceBits in(data.data(), data.size());
    EXPECT_LT(ReadLevelCode(in, 0), 0);
    EXPECT_TRUE(in.Failed());
  }
  // No one bit anywhere, so the prefix never ends within the data.
  const std::vector<uint8_t> zeros(8, 0);
  SliceBits in(zeros.data(), zeros.size());
  EXPECT_LT(ReadLevelCode(in, 3), 0);
  EXPECT_TRUE(in.Failed());
}

}  // namespace
