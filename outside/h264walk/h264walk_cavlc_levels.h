#pragma once
// level_prefix and level_suffix of one CAVLC coefficient level (9.2.2.1):
// levelCode before the first coefficient's adjustment. The codes of up to
// kLevelBits bits (nearly all of them) cost one look-up of the next bits by
// suffixLength; the longer ones and the escapes are read field by field.

#include <algorithm>
#include <cstdint>

#include "outside/h264walk/h264walk_bits.h"

namespace h264walk {

inline constexpr int kLevelBits = 8;

// Per suffixLength (0..6) and the next kLevelBits bits: levelCode << 5 |
// the code's length, or 0 when the code is longer or an escape.
struct LevelCodeTable {
  uint16_t entry[7][1 << kLevelBits];

  constexpr LevelCodeTable() : entry{} {
    // level_prefix zeros, a 1, then suffixLength bits of level_suffix; the
    // escapes (prefix 14 without a suffix, 15 and beyond) stay out.
    for (int suffixLength = 0; suffixLength <= 6; ++suffixLength)
      for (int prefix = 0; prefix < (suffixLength == 0 ? 14 : 15); ++prefix) {
        const int length = prefix + 1 + suffixLength;
        if (length > kLevelBits) break;
        for (uint32_t suffix = 0; suffix < (1u << suffixLength); ++suffix) {
          const uint32_t levelCode = (static_cast<uint32_t>(prefix) << suffixLength) + suffix;
          const uint32_t code = 1u << suffixLength | suffix;  // the prefix's 1, then the suffix
          const int spare = kLevelBits - length;
          for (uint32_t rest = 0; rest < (1u << spare); ++rest)
            entry[suffixLength][code << spare | rest] =
                static_cast<uint16_t>(levelCode << 5 | static_cast<uint32_t>(length));
        }
      }
  }
};
inline constexpr LevelCodeTable kLevelCodes{};

// The long codes and escapes, field by field: levelCode, or -1 with the
// reader failed. Inline like the rest, so that a caller's bit reader stays
// in registers.
[[gnu::always_inline]] inline int64_t ReadLongLevelCode(SliceBits& bits, int suffixLength) {
  // level_prefix: leading zero bits before a 1.
  const uint32_t peek = bits.Peek(32);
  if (peek == 0) {
    bits.SetFailed();
    return -1;
  }
  const int prefix = __builtin_clz(peek);
  bits.Skip(prefix + 1);
  // Past 8 + 16 bits of suffix no 8-bit or higher-depth level fits.
  if (prefix > 24) {
    bits.SetFailed();
    return -1;
  }
  int64_t levelCode = static_cast<int64_t>(std::min(15, prefix)) << suffixLength;
  if (suffixLength > 0 || prefix >= 14) {
    const int size = (prefix == 14 && suffixLength == 0) ? 4 : prefix >= 15 ? prefix - 3 : suffixLength;
    levelCode += bits.Read(size);
  }
  if (prefix >= 15 && suffixLength == 0) levelCode += 15;
  if (prefix >= 16) levelCode += (int64_t{1} << (prefix - 3)) - 4096;
  return levelCode;
}

// suffixLength 0..6.
[[gnu::always_inline]] inline int64_t ReadLevelCode(SliceBits& bits, int suffixLength) {
  const uint32_t e = kLevelCodes.entry[suffixLength][bits.Peek(kLevelBits)];
  if (e != 0) [[likely]] {
    bits.Skip(static_cast<int>(e & 31));
    return e >> 5;
  }
  return ReadLongLevelCode(bits, suffixLength);
}

}  // namespace h264walk
