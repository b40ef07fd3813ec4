#pragma once
// The coefficient codes of one block read straight from the unit's bytes.
// Peek gives at least the next 34 bits (enough for any code word with its
// sign), PeekWhole all 64 (an escape takes up to 30), zeros past the end.
// Skip needs no branch on how many bits are left: the next eight bytes,
// whose address was known a code earlier, are ORed in below the bits held
// (bits already there are the same stream bits) before the shift, and only
// whole bytes are counted as taken. So the next code's look-up waits only
// on this code's length and one shift: the word, the OR and the byte count
// depend on the code before. Commit hands the position back to the reader,
// which learns there whether the block read past the end.
//
// Skip is Refill then Take: a caller whose codes are short may refill once
// for several of them. After Refill all 64 bits of Peek are the stream's
// and at least 56 are held; each Take of n bits leaves 64 - n fewer to
// Peek and n fewer held.

#include <cstdint>
#include <cstring>

#include "mpeg4dec/engine/core_bit_reader.h"

namespace mpeg4dec {

class CoefficientBits {
 public:
  explicit CoefficientBits(CoreBitReader& reader)
      : reader_(reader),
        data_(reinterpret_cast<uintptr_t>(reader.Data())),
        fastEnd_(reader.Size() >= 8 ? data_ + reader.Size() - 7 : data_) {
    // The first word starts at the byte holding the position; its bits
    // before the position are shifted out.
    const int64_t pos = reader.BitPosition();
    // A position before the data reads every word through the reader.
    if (pos < 0) fastEnd_ = 0;
    next_ = data_ + static_cast<uintptr_t>(pos >> 3);
    const int skip = static_cast<int>(pos & 7);
    cache_ = Word() << skip;
    next_ += 7;
    held_ = 56 - skip;
  }

  // The most bytes one block's codes take (64 codes of at most 30 bits)
  // with the bytes a word reads past them.
  static constexpr uintptr_t kBlockBytes = 256;
  // The next block's codes and every word read for them lie in the data:
  // then kInData may be given below for that block.
  bool RoomForBlock() const { return next_ + kBlockBytes < fastEnd_; }

  uint64_t Peek() const { return cache_; }
  template <bool kInData = false>
  uint64_t PeekWhole() const {
    return cache_ | Word<kInData>() >> held_;
  }
  // n at most 30.
  template <bool kInData = false>
  void Skip(int n) {
    Refill<kInData>();
    Take(n);
  }
  // Every bit of Peek the stream's, and 56..63 of them held.
  template <bool kInData = false>
  void Refill() {
    cache_ = PeekWhole<kInData>();
    next_ += static_cast<unsigned>(63 - held_) >> 3;
    held_ |= 56;
  }
  // n at most the bits held.
  void Take(int n) {
    held_ -= n;
    cache_ <<= n;
  }
  // The stream position of the next code (bits from the data's start).
  int64_t Position() const { return static_cast<int64_t>(next_ - data_) * 8 - held_; }
  // False when the codes ran past the end of the data.
  bool Commit() {
    reader_.SeekToBit(Position());
    return !reader_.Overrun();
  }
  // Commit's answer, told without the reader while the next eight bytes
  // lie in the data (the position is then before them); else committed.
  bool WithinData() { return next_ < fastEnd_ || Commit(); }
  // The reader back at `position` (one taken from Position()), this
  // object no longer used.
  void CommitAt(int64_t position) { reader_.SeekToBit(position); }

 private:
  // The 64 bits from next_ on, zeros past the end.
  template <bool kInData = false>
  uint64_t Word() const {
    // The eight bytes lie in the data.
    if (kInData || next_ < fastEnd_) [[likely]] {
      uint64_t v;
      std::memcpy(&v, reinterpret_cast<const uint8_t*>(next_), 8);
      return __builtin_bswap64(v);
    }
    return PeekNearEnd(reader_, static_cast<int64_t>(next_ - data_) * 8);
  }
  // Out of line and apart from this object, whose fields the block's loop
  // then keeps in registers.
  [[gnu::noinline, gnu::cold]] static uint64_t PeekNearEnd(const CoreBitReader& reader, int64_t pos) {
    CoreBitReader tail = reader;
    tail.SeekToBit(pos);
    return tail.PeekBits64();
  }

  CoreBitReader& reader_;
  uintptr_t data_;     // addresses as integers: a position before the data is not a pointer
  uintptr_t fastEnd_;  // next_ below it: eight bytes from next_ lie in the data
  uintptr_t next_ = 0;  // the next byte not counted as held
  uint64_t cache_ = 0;
  // Bits of cache_ counted as taken from the data, 26..63 between Skips
  // (0..63 between Takes): next_ holds the stream bit that follows them.
  // Below them cache_ holds zeros or the stream's bits.
  int held_ = 0;
};

}  // namespace mpeg4dec
