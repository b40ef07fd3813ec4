#pragma once
// The coefficient codes of one block read straight from the unit's bytes:
// each Peek gives at least the 57 bits after the position in one load (a
// code word with its sign, or a whole escape, needs at most 30), zeros past
// the end; Commit hands the position back to the reader, which learns
// there whether the block read past the end.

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
        lastFast_(reader.Size() >= 8 ? static_cast<int64_t>(reader.Size() - 8) * 8 + 7 : -1) {}

  uint64_t Peek() const {
    if (pos_ <= lastFast_) {  // the eight bytes from pos_ / 8 on lie in the data
      uint64_t v;
      std::memcpy(&v, data_ + (pos_ >> 3), 8);
      return __builtin_bswap64(v) << (pos_ & 7);
    }
    CoreBitReader tail = reader_;
    tail.SeekToBit(pos_);
    return tail.PeekBits64();
  }
  void Skip(int n) { pos_ += n; }
  // False when the block's codes ran past the end of the data.
  bool Commit() {
    reader_.SeekToBit(pos_);
    return !reader_.Overrun();
  }

 private:
  CoreBitReader& reader_;
  const uint8_t* data_;
  int64_t pos_;
  int64_t lastFast_;
};

}  // namespace mpeg4dec
