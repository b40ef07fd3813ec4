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
// count; bytes are loaded eight at a time. A 1 bit right below the loaded
// bits marks where they end: a bin only shifts, and the marker's place
// says how many bits are left without a count kept per bin. It reads the
// slice's bytes itself from where SliceBits stands at Start() (zeros past
// the end, with the overrun reported through Overrun()).
class CabacEngine {
 public:
  explicit CabacEngine(SliceBits& bits) : bits_(&bits) {}

  // Loads the first 9 bits from SliceBits' position, which must stand at a
  // byte boundary.
  void Start() {
    data_ = bits_->Data();
    size_ = static_cast<size_t>(bits_->Size() / 8);
    next_ = static_cast<size_t>(bits_->Position() / 8);
    value_ = uint64_t{1} << 63;  // the marker alone: nine bits short of codIOffset
    Refill();
    range_ = uint64_t{510} << kShift;
    // 510 and 511 are not allowed: the engine would leave its range.
    if ((value_ >> kShift) >= 510) failed_ = true;
  }

  __attribute__((always_inline)) int Decision(CabacState& state) {
    const int bin = DecisionNoRefill(state);
    if (RefillDue()) [[unlikely]] Refill();
    return bin;
  }
  __attribute__((always_inline)) int Bypass() {
    const int bin = BypassNoRefill();
    if (RefillDue()) [[unlikely]] Refill();
    return bin;
  }

  // The same without the refill, for a bin right after a Decision or
  // Bypass: a refill leaves enough bits loaded for two bins.
  //
  // The LPS sub-range comes at the range's scale, indexed by the range's
  // top three bits (4 + qCodIRangeIdx): the chain from one bin's range to
  // the next is a shift, a load, an addition and, after an MPS (which
  // leaves at least half the range), a shift by one bit at most. MPS and
  // LPS take branches: selecting without them puts the comparison on that
  // chain, which costs more than the LPS's mispredictions.
  __attribute__((always_inline)) int DecisionNoRefill(CabacState& state) {
    // Both terms of the index at full width: one address computation.
    const size_t s = static_cast<size_t>(StateValue(state));
    const auto& t = kCabacDecisionTables;
    const size_t index = 4 * s + static_cast<size_t>(range_ >> 61);
    const uint64_t negLps = t.negLps[index];
    const uint64_t mps = range_ + negLps;
    int bin = static_cast<int>(s & 1);
    if (value_ < mps) {
      const int shift = static_cast<int>(mps >> 63) ^ 1;
      range_ = mps << shift;
      value_ <<= shift;
      state = static_cast<CabacState>(t.nextMps[s]);
    } else {
      const int shift = t.lpsShift[index];
      value_ = (value_ - mps) << shift;
      range_ = (0 - negLps) << shift;
      state = static_cast<CabacState>(t.nextLps[s]);
      bin ^= 1;
    }
    return bin;
  }
  // The offset doubled and a bit appended reaches the range when the
  // offset was at least half of it (the range has no bits below kShift);
  // compared before the shift, which the top bit would not survive.
  __attribute__((always_inline)) int BypassNoRefill() {
    const bool one = value_ >= range_ >> 1;
    value_ = (value_ << 1) - (one ? range_ : 0);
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
      if (RefillDue()) [[unlikely]] Refill();
    }
    return 0;
  }

  // Bits of the slice consumed into codIOffset.
  int64_t Position() const { return static_cast<int64_t>(next_) * 8 - Pending(); }
  bool Overrun() const { return Position() > static_cast<int64_t>(size_) * 8; }
  bool Failed() const { return failed_ || Overrun(); }

 private:
  static constexpr int kShift = kCabacRangeShift;

  // Loaded bits not yet in codIOffset: those above the marker and below
  // bit kShift (-9 at the start).
  int Pending() const { return kShift - 1 - __builtin_ctzll(value_); }

  // Fewer than 12 bits are left when the marker stands at bit 43 or above.
  // A bin moves it up by 6 bits at most (the smallest LPS sub-range is 6),
  // so a refill after every second bin keeps it below codIOffset.
  __attribute__((always_inline)) bool RefillDue() const { return (value_ & kRefillMask) == 0; }
  static constexpr uint64_t kRefillMask = (uint64_t{1} << (kShift - 12)) - 1;

  // Loads as many whole bytes as fit between the loaded bits and bit 0,
  // which the marker then takes (zeros past the end): eight are read, the
  // first at the old marker's place, and the bits below the whole bytes
  // give way to the new marker. Inline and call-free on the common path,
  // so that the engine's registers stay in machine registers through a
  // block's bins.
  __attribute__((always_inline)) void Refill() {
    uint64_t v;
    if (next_ + 8 <= size_) [[likely]] {
      std::memcpy(&v, data_ + next_, 8);
      v = __builtin_bswap64(v);
    } else {
      v = TailBytes(data_, size_, next_);
    }
    const int marker = __builtin_ctzll(value_);
    const int below = marker & 7;  // the new marker's place
    value_ = (value_ & (value_ - 1)) | ((v >> (63 - marker) >> below | 1) << below);
    next_ += static_cast<size_t>(marker >> 3);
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
  uint64_t value_ = uint64_t{1} << (kShift - 1);  // codIOffset << kShift, the loaded bits and the marker below it
  uint64_t range_ = uint64_t{510} << kShift;  // codIRange << kShift
  bool failed_ = false;
};

}  // namespace h264walk
