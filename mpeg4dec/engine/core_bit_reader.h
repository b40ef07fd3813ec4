#pragma once
// The engine's bit reader: most significant bit first over one span of
// input. Reading past the end yields zero bits, drives BitsLeft() below zero
// and sets a sticky overrun flag, so a header parse reads straight through
// and checks once at its end.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mpeg4dec {

class CoreBitReader {
 public:
  void Bind(const uint8_t* data, size_t size) {
    data_ = data;
    sizeBits_ = static_cast<int64_t>(size) * 8;
    pos_ = 0;
    overrun_ = false;
  }
  void Clear() { Bind(nullptr, 0); }

  // The next n bits (0..32) without consuming them; zeros past the end.
  uint32_t PeekBits(int n) const {
    if (n == 0) return 0;
    return static_cast<uint32_t>(Peek64() >> (64 - n));
  }
  // The next 64 bits without consuming them; zeros past the end.
  uint64_t PeekBits64() const { return Peek64(); }
  uint32_t ReadBits(int n) {
    const uint32_t v = PeekBits(n);
    SkipBits(n);
    return v;
  }
  uint32_t ReadBit() { return ReadBits(1); }
  void SkipBits(int64_t n) {
    pos_ += n;
    if (pos_ > sizeBits_) overrun_ = true;
  }
  // Consumes the bits up to the next byte boundary (none when aligned).
  void AlignToByte() { SkipBits((8 - (pos_ & 7)) & 7); }
  bool Aligned() const { return (pos_ & 7) == 0; }

  // MPEG-4 stuffing before a byte boundary: count = the bits to the boundary,
  // or 8 when aligned; returns those bits.
  uint32_t PeekStuffingBits(int& count) const {
    count = 8 - static_cast<int>(pos_ & 7);
    return PeekBits(count);
  }
  // The n bits that follow the stuffing bits.
  uint32_t PeekBitsAfterStuffing(int n) const {
    const int count = 8 - static_cast<int>(pos_ & 7);
    return static_cast<uint32_t>((Peek64() << count) >> (64 - n));
  }

  int64_t BitsLeft() const { return sizeBits_ - pos_; }
  int64_t BitPosition() const { return pos_; }
  size_t BytePosition() const { return static_cast<size_t>(pos_ >> 3); }
  void SeekToBit(int64_t pos) { pos_ = pos; overrun_ = pos_ > sizeBits_; }
  const uint8_t* Data() const { return data_; }
  size_t Size() const { return static_cast<size_t>(sizeBits_ >> 3); }
  bool Overrun() const { return overrun_; }

 private:
  // 64 bits from the current position, zeros past the end.
  uint64_t Peek64() const {
    const uint64_t byte = static_cast<uint64_t>(pos_) >> 3;
    if (pos_ >= 0 && byte + 9 <= static_cast<uint64_t>(sizeBits_ >> 3)) {
      uint64_t v;
      std::memcpy(&v, data_ + byte, 8);
      v = __builtin_bswap64(v);
      const int shift = static_cast<int>(pos_ & 7);
      return shift ? v << shift | data_[byte + 8] >> (8 - shift) : v;
    }
    return PeekTail();
  }
  // Peek64 within the last nine bytes and past them.
  uint64_t PeekTail() const;

  const uint8_t* data_ = nullptr;
  int64_t sizeBits_ = 0;
  int64_t pos_ = 0;
  bool overrun_ = false;
};

// The next 64 bits of a reader held in a register: a header of many short
// fields reads them from here, and the reader moves once, by what was read
// (Commit). Past the reader's end the bits are zeros, as the reader's own.
class BitWindow {
 public:
  explicit BitWindow(const CoreBitReader& reader) : bits_(reader.PeekBits64()) {}
  // n in 1..32; at most 64 bits in all.
  uint32_t Peek(int n) const { return static_cast<uint32_t>(bits_ >> (64 - n)); }
  void Skip(int n) {
    bits_ <<= n;
    used_ += n;
  }
  uint32_t Read(int n) {
    const uint32_t v = Peek(n);
    Skip(n);
    return v;
  }
  uint32_t ReadBit() { return Read(1); }
  void Commit(CoreBitReader& reader) {
    reader.SkipBits(used_);
    used_ = 0;
  }

 private:
  uint64_t bits_;
  int used_ = 0;
};

}  // namespace mpeg4dec
