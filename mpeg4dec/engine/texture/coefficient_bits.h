#pragma once
// The coefficient codes of one block read straight from the unit's bytes:
// each Peek gives at least the next 32 bits (a code word with its sign, or
// a whole escape, needs at most 30), zeros past the end, from a word that
// Skip shifts and reloads only when fewer remain, so the next code's
// look-up waits on a shift rather than on a load; Commit hands the position
// back to the reader, which learns there whether the block read past the
// end.

#include <cstdint>
#include <cstring>

#include "mpeg4dec/engine/core_bit_reader.h"

namespace mpeg4dec {

class CoefficientBits {
 public:
  explicit CoefficientBits(CoreBitReader& reader)
      : reader_(reader),
        data_(reader.Data()),
        pos_(reader.BitPosition()),
        lastFast_(reader.Size() >= 8 ? static_cast<int64_t>(reader.Size() - 8) * 8 + 7 : -1) {
    Refill();
  }

  uint64_t Peek() const { return cache_; }
  // n at most 32.
  void Skip(int n) {
    pos_ += n;
    cache_ <<= n;
    valid_ -= n;
    if (valid_ < 32) Refill();
  }
  // False when the block's codes ran past the end of the data.
  bool Commit() {
    reader_.SeekToBit(pos_);
    return !reader_.Overrun();
  }

 private:
  void Refill() {
    if (pos_ >= 0 && pos_ <= lastFast_) {  // the eight bytes from pos_ / 8 on lie in the data
      uint64_t v;
      std::memcpy(&v, data_ + (pos_ >> 3), 8);
      cache_ = __builtin_bswap64(v) << (pos_ & 7);
      valid_ = 64 - static_cast<int>(pos_ & 7);
      return;
    }
    CoreBitReader tail = reader_;
    tail.SeekToBit(pos_);
    cache_ = tail.PeekBits64();
    valid_ = 64;
  }

  CoreBitReader& reader_;
  const uint8_t* data_;
  int64_t pos_;
  int64_t lastFast_;
  uint64_t cache_ = 0;
  int valid_ = 0;
};

}  // namespace mpeg4dec
