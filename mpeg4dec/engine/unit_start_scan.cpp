#include "mpeg4dec/engine/unit_start_scan.h"

#include <bit>
#include <cstring>

namespace mpeg4dec {

namespace {

// The high bit of each of the eight bytes at `at` set where the byte is 0,
// the first byte's lowest; the lowest flag is exact, those above it may be
// false (the subtraction borrows through a zero).
uint64_t ZeroBytes(const uint8_t* at) {
  uint64_t word;
  std::memcpy(&word, at, 8);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return (word - 0x0101010101010101) & ~word & 0x8080808080808080;
}

// The byte of the lowest flag.
size_t FirstFlagged(uint64_t flags) { return static_cast<size_t>(std::countr_zero(flags)) / 8; }

}  // namespace

int64_t FindUnitStart(const uint8_t* data, size_t size, size_t from, bool shortCodes) {
  const auto startsAt = [&](size_t i) {
    const uint8_t value = data[i + 2];
    return data[i] == 0 && data[i + 1] == 0 && (value == 1 || (shortCodes && (value & 0xFC) == 0x80));
  };
  size_t i = from;
  // Every code begins at a zero byte, and zeros are rare in coded data:
  // sixteen bytes at a time to the next zero.
  while (i + 16 <= size) {
    const uint64_t low = ZeroBytes(data + i), high = ZeroBytes(data + i + 8);
    if ((low | high) == 0) {
      i += 16;
      continue;
    }
    i += low != 0 ? FirstFlagged(low) : 8 + FirstFlagged(high);
    if (i + 3 >= size) return -1;
    if (startsAt(i)) return static_cast<int64_t>(i);
    ++i;
  }
  for (; i + 3 < size; ++i)
    if (startsAt(i)) return static_cast<int64_t>(i);
  return -1;
}

}  // namespace mpeg4dec
