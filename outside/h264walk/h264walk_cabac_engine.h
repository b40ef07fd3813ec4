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

// The engine keeps codIOffset at a fixed place of a 64-bit value (bits
// 54..62) with the next bits of the slice already loaded below it, so that
// a comparison with the range needs no variable shift and renormalising
// moves both left by the same count; bytes are loaded four at a time. It
// reads the slice's bytes itself from where SliceBits stands at Start()
// (zeros past the end, with the overrun reported through Overrun()).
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
    range_ = 510;
    // 510 and 511 are not allowed: the engine would leave its range.
    if ((value_ >> kOffsetShift) >= 510) failed_ = true;
  }

  // Both renormalisations are known before the comparison (an MPS leaves
  // at least 128, so it shifts by one bit at most; an LPS by table), which
  // keeps the chain from one bin to the next short.
  __attribute__((always_inline)) int Decision(CabacState& state) {
    const uint32_t s = static_cast<uint32_t>(StateValue(state));
    const uint32_t index = ((range_ & 0xC0) << 1) + s;
    const uint32_t lps = kCabacEngineTables.lps[index];
    const uint32_t lpsShift = kCabacEngineTables.lpsShift[index];
    const uint32_t mpsRange = range_ - lps;
    const uint32_t mpsShift = mpsRange < 256 ? 1 : 0;
    const uint64_t scaled = static_cast<uint64_t>(mpsRange) << kOffsetShift;
    const bool isLps = value_ >= scaled;
    const uint64_t lpsMask = uint64_t{0} - (isLps ? 1 : 0);
    const uint32_t shift = isLps ? lpsShift : mpsShift;
    value_ = (value_ - (scaled & lpsMask)) << shift;
    range_ = (isLps ? lps : mpsRange) << shift;
    pending_ -= static_cast<int>(shift);
    // The MPS's next state is at 128 + state, the LPS's at 127 - state;
    // bit 0 of the index is the bin.
    const uint32_t next = 128 + (s ^ static_cast<uint32_t>(lpsMask));
    state = static_cast<CabacState>(kCabacEngineTables.next[next]);
    if (pending_ < 8) [[unlikely]] Refill();
    return static_cast<int>(next & 1);
  }

  __attribute__((always_inline)) int Bypass() {
    value_ <<= 1;
    --pending_;
    const uint64_t scaled = static_cast<uint64_t>(range_) << kOffsetShift;
    const uint64_t mask = uint64_t{0} - (value_ >= scaled ? 1 : 0);
    value_ -= scaled & mask;
    if (pending_ < 8) [[unlikely]] Refill();
    return static_cast<int>(mask & 1);
  }

  // end_of_slice_flag and the bin of mb_type that means I_PCM: a 1 ends the
  // arithmetic code, whose last bit has then been read.
  int Terminate() {
    range_ -= 2;
    if (value_ >= static_cast<uint64_t>(range_) << kOffsetShift) return 1;
    if (range_ < 256) {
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
  static constexpr int kOffsetShift = 54;

  // Loads four more bytes below the loaded bits (zeros past the end);
  // pending_ is at most 22 here. Inline and call-free on the common path,
  // so that the engine's registers stay in machine registers through a
  // block's bins.
  __attribute__((always_inline)) void Refill() {
    uint32_t v;
    if (next_ + 4 <= size_) [[likely]] {
      std::memcpy(&v, data_ + next_, 4);
      v = __builtin_bswap32(v);
    } else {
      v = TailBytes(data_, size_, next_);
    }
    next_ += 4;
    value_ |= static_cast<uint64_t>(v) << (kOffsetShift - 32 - pending_);
    pending_ += 32;
  }

  // The last bytes of the slice, padded with zeros, big-endian.
  [[gnu::noinline]] static uint32_t TailBytes(const uint8_t* data, size_t size, size_t next) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | (next + i < size ? data[next + i] : 0);
    return v;
  }

  SliceBits* bits_;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t next_ = 0;      // the next byte to load
  uint64_t value_ = 0;   // codIOffset << kOffsetShift, the next pending_ bits below it
  int pending_ = 0;      // loaded bits not yet in codIOffset
  uint32_t range_ = 510;  // codIRange
  bool failed_ = false;
};

}  // namespace h264walk
