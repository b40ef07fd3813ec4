#pragma once
// The walker's bit reader over one slice: most significant bit first, zeros
// past the end and a sticky overrun flag, so a macroblock reads straight
// through and the slice checks once per macroblock. Never touches a byte
// outside the span it was given.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ostrevin {

class Mpeg2SliceBits {
 public:
  Mpeg2SliceBits(const uint8_t* data, size_t size) : data_(data), sizeBits_(static_cast<int64_t>(size) * 8) {}

  // The next n bits (1..32) without consuming them; zeros past the end.
  uint32_t Peek(int n) const { return static_cast<uint32_t>(Peek64() >> (64 - n)); }
  uint32_t Read(int n) {
    const uint32_t v = Peek(n);
    Skip(n);
    return v;
  }
  void Skip(int n) { pos_ += n; }

  int64_t Position() const { return pos_; }
  int64_t SizeBits() const { return sizeBits_; }
  bool Overrun() const { return pos_ > sizeBits_; }
  // True when only zero bits remain: the stuffing before the next start code.
  bool AtSliceEnd() const { return pos_ >= sizeBits_ || (Peek64() == 0 && TailIsZero()); }

 private:
  uint64_t Peek64() const {
    const int64_t byte = pos_ >> 3;
    const int shift = static_cast<int>(pos_ & 7);
    if (byte + 9 <= (sizeBits_ >> 3)) {
      uint64_t v;
      std::memcpy(&v, data_ + byte, 8);
      v = __builtin_bswap64(v);
      return shift ? v << shift | data_[byte + 8] >> (8 - shift) : v;
    }
    return Gather(byte, shift);
  }
  uint64_t Gather(int64_t byte, int shift) const {
    uint64_t hi = 0;
    for (int i = 0; i < 8; ++i) {
      const int64_t at = byte + i;
      hi = hi << 8 | (at < (sizeBits_ >> 3) ? data_[at] : 0);
    }
    const int64_t last = byte + 8;
    const uint64_t next = last < (sizeBits_ >> 3) ? data_[last] : 0;
    return shift ? hi << shift | next >> (8 - shift) : hi;
  }
  // The bits beyond the 64 peeked are zero too.
  bool TailIsZero() const {
    for (int64_t byte = (pos_ + 64) >> 3; byte < (sizeBits_ >> 3); ++byte) {
      const uint8_t mask = byte == (pos_ + 64) >> 3 ? static_cast<uint8_t>(0xFF >> ((pos_ + 64) & 7)) : 0xFF;
      if (data_[byte] & mask) return false;
    }
    return true;
  }

  const uint8_t* data_;
  int64_t sizeBits_;
  int64_t pos_ = 0;
};

}  // namespace ostrevin
