/*
 * Builds the 64-bit peek byte by byte near the end of the input, where a nine-byte load would
 * overrun.
 */
#include "mpeg4dec/engine/core_bit_reader.h"

namespace mpeg4dec {

uint64_t CoreBitReader::PeekTail() const {
  if (pos_ >= sizeBits_ || pos_ < 0) return 0;
  const size_t byte = static_cast<size_t>(pos_ >> 3);
  const size_t size = static_cast<size_t>(sizeBits_ >> 3);
  const int shift = static_cast<int>(pos_ & 7);
  uint64_t v = 0;
  // The tail: bytes that exist, then zeros.
  for (size_t i = 0; i < 9; ++i) {
    const uint64_t b = byte + i < size ? data_[byte + i] : 0;
    // At shift 3 the ninth byte supplies the low 3 bits.
    if (i < 8) v = v << 8 | b;
    else if (shift) v = v << shift | b >> (8 - shift);
  }
  return v;
}

}  // namespace mpeg4dec
