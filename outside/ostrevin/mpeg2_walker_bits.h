#pragma once
// The walker's bit reader over one slice: most significant bit first from a
// 64-bit cache that always holds at least 32 bits, zeros past the end and an
// overrun flag, so a macroblock reads straight through and the slice checks
// once per macroblock. Never touches a byte outside the span it was given.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ostrevin {

class Mpeg2SliceBits {
 public:
  Mpeg2SliceBits(const uint8_t* data, size_t size) : data_(data), size_(size) { Refill(); }

  // The next n bits (1..32) without consuming them; zeros past the end.
  uint32_t Peek(int n) const { return static_cast<uint32_t>(cache_ >> (64 - n)); }
  uint32_t Read(int n) {
    const uint32_t v = n ? Peek(n) : 0;
    Skip(n);
    return v;
  }
  // n (0..32) bits.
  void Skip(int n) {
    cache_ <<= n;
    count_ -= n;
    if (count_ < 32) Refill();
  }

  // The hot loops' pair: Fill tops the cache up to at least 56 bits with no
  // test of how full it is (a test on the bits just read would be a branch
  // the processor cannot predict); Drop then takes up to 24 of them.
  void Fill() { Refill(); }
  void Drop(int n) {
    cache_ <<= n;
    count_ -= n;
  }

  // Bits consumed: those loaded less those still in the cache.
  int64_t Position() const { return static_cast<int64_t>(next_) * 8 - count_; }
  bool Overrun() const { return Position() > static_cast<int64_t>(size_) * 8; }
  // True when only zero bits remain: the stuffing before the next start code.
  bool AtSliceEnd() const {
    if (Position() >= static_cast<int64_t>(size_) * 8) return true;
    if (cache_ != 0) return false;
    for (size_t i = next_; i < size_; ++i)
      if (data_[i]) return false;
    return true;
  }

 private:
  void Refill() {
    if (next_ + 8 <= size_) {
      uint64_t v;
      std::memcpy(&v, data_ + next_, 8);
      cache_ |= __builtin_bswap64(v) >> count_;
      next_ += static_cast<size_t>((63 - count_) >> 3);
      count_ |= 56;  // whole bytes loaded: 56..63 bits
      return;
    }
    while (count_ <= 56) {
      const uint64_t byte = next_ < size_ ? data_[next_] : 0;
      cache_ |= byte << (56 - count_);
      ++next_;
      count_ += 8;
    }
  }

  const uint8_t* data_;
  size_t size_;
  size_t next_ = 0;     // the next byte to load into the cache
  uint64_t cache_ = 0;  // count_ bits, left-aligned
  int count_ = 0;
};

}  // namespace ostrevin
