#pragma once
// The walker's bit reader over one slice's RBSP (emulation prevention
// removed, see RbspOf): most significant bit first from a 64-bit cache that
// always holds at least 32 bits, zeros past the end and an overrun flag, so
// a macroblock reads straight through and the slice checks once per
// macroblock. Never touches a byte outside the span it was given. Both
// entropy readers read through it (CABAC from the byte after its alignment).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace h264walk {

// The RBSP of a NAL unit's payload (the bytes after the NAL header byte):
// every emulation_prevention_three_byte dropped. Reuses out's storage.
void RbspOf(const uint8_t* payload, size_t size, std::vector<uint8_t>& out);
// The same without a copy when the payload holds none of those bytes (most
// slices): the payload itself; otherwise RbspOf into scratch.
std::span<const uint8_t> RbspView(const uint8_t* payload, size_t size, std::vector<uint8_t>& scratch);

class SliceBits {
 public:
  SliceBits(const uint8_t* data, size_t size) : data_(data), size_(size) { Refill(); }

  // The next n bits (1..32) without consuming them; zeros past the end.
  uint32_t Peek(int n) const { return static_cast<uint32_t>(cache_ >> (64 - n)); }
  uint32_t Read(int n) {
    const uint32_t v = n ? Peek(n) : 0;
    Skip(n);
    return v;
  }
  uint32_t ReadBit() { return Read(1); }
  // n (0..32) bits.
  void Skip(int n) {
    cache_ <<= n;
    count_ -= n;
    if (count_ < 32) Refill();
  }
  // Skips n bits, any number.
  void SkipLong(int64_t n) {
    while (n > 32) {
      Skip(32);
      n -= 32;
    }
    Skip(static_cast<int>(n));
  }
  // ue(v); codes of 32 or more leading zeros set the error and give 0.
  uint32_t ReadUE() {
    const uint32_t peek = Peek(32);
    if (peek >= (1u << 16)) {  // codes of up to 31 bits in one go
      const int zeros = __builtin_clz(peek);
      Skip(2 * zeros + 1);
      return (peek >> (31 - 2 * zeros)) - 1;
    }
    if (peek == 0) {
      bad_ = true;
      Skip(32);
      return 0;
    }
    const int zeros = __builtin_clz(peek);
    Skip(zeros);
    return Read(zeros + 1) - 1;
  }
  int32_t ReadSE() {
    const uint32_t k = ReadUE();
    return (k & 1) ? static_cast<int32_t>((k >> 1) + 1) : -static_cast<int32_t>(k >> 1);
  }

  // Bits consumed: those loaded less those still in the cache.
  int64_t Position() const { return static_cast<int64_t>(next_) * 8 - count_; }
  int64_t Size() const { return static_cast<int64_t>(size_) * 8; }
  bool Overrun() const { return Position() > Size(); }
  bool Failed() const { return bad_ || Overrun(); }
  void SetFailed() { bad_ = true; }
  bool ByteAligned() const { return (Position() & 7) == 0; }
  // more_rbsp_data(): bits other than the rbsp_stop_one_bit and the zeros
  // after it remain.
  bool MoreRbspData() const {
    const int64_t pos = Position();
    if (pos >= stopBit_) return false;
    return true;
  }
  // Finds the rbsp_stop_one_bit; call once before MoreRbspData. False when
  // the data holds no 1 bit at all.
  bool FindStopBit() {
    size_t end = size_;
    while (end > 0 && data_[end - 1] == 0) --end;
    if (end == 0) {
      stopBit_ = 0;
      return false;
    }
    const int trailing = __builtin_ctz(data_[end - 1]);
    stopBit_ = static_cast<int64_t>(end) * 8 - 1 - trailing;
    return true;
  }
  const uint8_t* Data() const { return data_; }

 private:
  void Refill() {
    if (next_ + 8 <= size_) {
      uint64_t v;
      std::memcpy(&v, data_ + next_, 8);
      cache_ |= __builtin_bswap64(v) >> count_;
      const int bytes = (63 - count_) >> 3;
      next_ += static_cast<size_t>(bytes);
      count_ += bytes * 8;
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
  int64_t stopBit_ = 0;
  bool bad_ = false;
};

}  // namespace h264walk
