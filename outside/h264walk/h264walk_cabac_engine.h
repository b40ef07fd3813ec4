#pragma once
// The CABAC arithmetic decoding engine: the context variables of a slice
// and the three ways to decode a bin (with a context, bypass, terminate),
// with the number of bits it has consumed (per macroblock bit counts, the
// slice's end, I_PCM samples).

#include <cstdint>
#include <cstring>

#include "outside/h264walk/h264walk_bits.h"
#include "outside/h264walk/h264walk_cabac_init_values.h"
#include "outside/h264walk/h264walk_cabac_tables.h"

namespace h264walk {

// A context variable packed as pStateIdx * 2 + valMPS; a type of its own
// (not a character type) so that writing a state cannot alias the engine's
// registers and they stay in machine registers across bins.
enum class CabacState : uint8_t {};
inline int StateValue(CabacState s) { return static_cast<int>(s); }

// The states of every context after initialisation for a slice: I and SI
// slices take intra = true; the others their cabac_init_idc (0..2).
// sliceQp is SliceQPY, clipped to 0..51 as the initialisation asks.
void InitCabacStates(CabacState* states, bool intra, int cabacInitIdc, int sliceQp);

// The engine keeps codIOffset and codIRange at the top of 64-bit values
// (bits 55..63), the offset with the next bits of the slice already loaded
// below it, so that a comparison needs no shift, the range's top bits index
// the LPS table directly and renormalising moves both left by the same
// count; bytes are loaded eight at a time. It reads the slice's bytes
// itself from where SliceBits stands at Start() (zeros past the end, with
// the overrun reported through Overrun()).
class CabacEngine {
 public:
  explicit CabacEngine(SliceBits& bits) : bits_(&bits) {}

  // Loads the first 9 bits from SliceBits' position, which must stand at a
  // byte boundary.
  void Start() {
    data_ = bits_->Data();
    size_ = static_cast<size_t>(bits_->Size() / 8);
    next_ = static_cast<size_t>(bits_->Position() / 8);
    value_ = 0;
    pending_ = -9;
    Refill();
    range_ = uint64_t{510} << kShift;
    // 510 and 511 are not allowed: the engine would leave its range.
    if ((value_ >> kShift) >= 510) failed_ = true;
  }

  // The LPS sub-range comes at the range's scale, indexed by the range's
  // top three bits (4 + qCodIRangeIdx): the chain from one bin's range to
  // the next is a shift, a load, a subtraction and, after an MPS (which
  // leaves at least half the range), a shift by one bit at most. MPS and
  // LPS take branches: selecting without them puts the comparison on that
  // chain, which costs more than the LPS's mispredictions.
  __attribute__((always_inline)) int Decision(CabacState& state) {
    const uint32_t s = static_cast<uint32_t>(StateValue(state));
    const auto& t = kCabacDecisionTables;
    const size_t index = 4 * s + static_cast<size_t>(range_ >> 61);
    const uint64_t lps = t.lps[index];
    const uint64_t mps = range_ - lps;
    int bin = static_cast<int>(s & 1);
    if (value_ < mps) {
      const int shift = static_cast<int>(mps >> 63) ^ 1;
      range_ = mps << shift;
      value_ <<= shift;
      pending_ -= shift;
      state = static_cast<CabacState>(t.nextMps[s]);
    } else {
      const int shift = t.lpsShift[index];
      value_ = (value_ - mps) << shift;
      range_ = lps << shift;
      pending_ -= shift;
      state = static_cast<CabacState>(t.nextLps[s]);
      bin ^= 1;
    }
    if (pending_ < 8) [[unlikely]] Refill();
    return bin;
  }

  // The offset doubled and a bit appended reaches the range when the
  // offset was at least half of it (the range has no bits below kShift);
  // compared before the shift, which the top bit would not survive.
  __attribute__((always_inline)) int Bypass() {
    const bool one = value_ >= range_ >> 1;
    value_ = (value_ << 1) - (one ? range_ : 0);
    --pending_;
    if (pending_ < 8) [[unlikely]] Refill();
    return one ? 1 : 0;
  }

  // end_of_slice_flag and the bin of mb_type that means I_PCM: a 1 ends the
  // arithmetic code, whose last bit has then been read.
  int Terminate() {
    range_ -= uint64_t{2} << kShift;
    if (value_ >= range_) return 1;
    if (!(range_ >> 63)) {
      range_ <<= 1;
      value_ <<= 1;
      --pending_;
      if (pending_ < 8) [[unlikely]] Refill();
    }
    return 0;
  }

  // Bits of the slice consumed into codIOffset.
  int64_t Position() const { return static_cast<int64_t>(next_) * 8 - pending_; }
  bool Overrun() const { return Position() > static_cast<int64_t>(size_) * 8; }
  bool Failed() const { return failed_ || Overrun(); }

 private:
  static constexpr int kShift = kCabacRangeShift;

  // Loads as many whole bytes as fit below the loaded bits (zeros past the
  // end): eight are read, and the bits of those that do not fit whole are
  // the stream's next bits, which the next load puts at the same places.
  // pending_ is below 8 here (-9 at the start). Inline and call-free on
  // the common path, so that the engine's registers stay in machine
  // registers through a block's bins.
  __attribute__((always_inline)) void Refill() {
    uint64_t v;
    if (next_ + 8 <= size_) [[likely]] {
      std::memcpy(&v, data_ + next_, 8);
      v = __builtin_bswap64(v);
    } else {
      v = TailBytes(data_, size_, next_);
    }
    value_ |= v >> (64 - kShift + pending_);
    const int bytes = (kShift - pending_) >> 3;
    next_ += static_cast<size_t>(bytes);
    pending_ += 8 * bytes;
  }

  // The last bytes of the slice, padded with zeros, big-endian.
  [[gnu::noinline]] static uint64_t TailBytes(const uint8_t* data, size_t size, size_t next) {
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i) v = v << 8 | (next + i < size ? data[next + i] : 0);
    return v;
  }

  SliceBits* bits_;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t next_ = 0;      // the next byte to load
  uint64_t value_ = 0;   // codIOffset << kShift, the next pending_ bits below it
  uint64_t range_ = uint64_t{510} << kShift;  // codIRange << kShift
  int pending_ = 0;      // loaded bits not yet in codIOffset
  bool failed_ = false;
};

}  // namespace h264walk
