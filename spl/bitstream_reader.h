#pragma once
// Reads a byte string most significant bit first, up to 32 bits at a time.
// Bits past the end read as zeros and make Overrun() true, so a header parse
// reads straight through and checks Overrun() once at its end. No byte
// outside the data given to Init is ever touched.

#include <bit>
#include <cstdint>
#include <cstring>

namespace SPL {

class BitstreamReader {
 public:
  BitstreamReader() = default;
  BitstreamReader(const uint8_t* data, uint32_t size) { Init(data, size); }

  void Init(const uint8_t* data, uint32_t size);

  // The next n bits (0 to 32; more count as 32), right-aligned.
  uint32_t PeekBits(uint32_t n) const {
    if (n == 0) return 0;
    if (n > 32) n = 32;
    // At most 7 bits of the window lie before the position, so 57 are usable.
    const uint64_t window = LoadWindow(position_ >> 3) << (position_ & 7);
    return static_cast<uint32_t>(window >> (64 - n));
  }
  uint32_t ReadBits(uint32_t n) {
    const uint32_t v = PeekBits(n);
    position_ += n > 32 ? 32 : n;
    return v;
  }
  bool ReadFlag() { return ReadBits(1) != 0; }
  // Any number of bits.
  void SkipBits(uint64_t n) { position_ += n; }
  void SkipBytes(uint64_t n) { position_ += n * 8; }
  // Skips to the next byte boundary.
  void ByteAlign() { position_ = (position_ + 7) & ~uint64_t{7}; }

  // True once a read or skip has gone past the last bit. Sticky.
  bool Overrun() const { return position_ > uint64_t{size_} * 8; }
  // Bits read or skipped since Init.
  uint64_t GetBitPosition() const { return position_; }
  // Bits left before the end (0 after an overrun).
  uint64_t GetBitsLeft() const { return Overrun() ? 0 : uint64_t{size_} * 8 - position_; }
  const uint8_t* GetData() const { return data_; }
  uint32_t GetSize() const { return size_; }

 private:
  // Eight bytes from `byte` on, big-endian, with zeros past the end. Every
  // read goes through here, so it is one load where the data allows.
  uint64_t LoadWindow(uint64_t byte) const {
    if (byte + 8 <= size_) {
      uint64_t window;
      std::memcpy(&window, data_ + byte, 8);
      if constexpr (std::endian::native == std::endian::little) window = __builtin_bswap64(window);
      return window;
    }
    if (byte >= size_) return 0;
    // Fewer than eight bytes left: the last eight of the data, moved up so
    // that `byte` comes first (short headers are read here all the time).
    if (size_ >= 8) {
      uint64_t window;
      std::memcpy(&window, data_ + size_ - 8, 8);
      if constexpr (std::endian::native == std::endian::little) window = __builtin_bswap64(window);
      return window << (8 * (byte + 8 - size_));
    }
    uint64_t window = 0;
    for (uint64_t i = byte; i < byte + 8; ++i) window = window << 8 | (i < size_ ? data_[i] : 0);
    return window;
  }

  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  uint64_t position_ = 0;
};

}  // namespace SPL
