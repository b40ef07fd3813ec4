#include "spl/bitstream_reader.h"

namespace SPL {

void BitstreamReader::Init(const uint8_t* data, uint32_t size) {
  data_ = data;
  size_ = data ? size : 0;
  position_ = 0;
}

// Eight bytes from `byte` on, big-endian, with zeros past the end.
uint64_t BitstreamReader::LoadWindow(uint64_t byte) const {
  uint64_t window = 0;
  if (byte + 8 <= size_) {
    const uint8_t* p = data_ + byte;
    for (int i = 0; i < 8; ++i) window = window << 8 | p[i];
    return window;
  }
  for (uint64_t i = byte; i < byte + 8; ++i) window = window << 8 | (i < size_ ? data_[i] : 0);
  return window;
}

uint32_t BitstreamReader::PeekBits(uint32_t n) const {
  if (n == 0) return 0;
  if (n > 32) n = 32;
  // At most 7 bits of the window lie before the position, so 57 are usable.
  const uint64_t window = LoadWindow(position_ >> 3) << (position_ & 7);
  return static_cast<uint32_t>(window >> (64 - n));
}

}  // namespace SPL
