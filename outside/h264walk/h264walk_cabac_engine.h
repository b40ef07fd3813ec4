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

// The engine keeps codIOffset at the top of a 64-bit window with the next
// bits of the slice already loaded below it, so renormalising only moves
// the boundary; bytes are loaded four at a time. It reads the slice's bytes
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
    window_ = 0;
    pending_ = -9;
    Refill();
    range_ = 510;
    // 510 and 511 are not allowed: the engine would leave its range.
    if ((window_ >> pending_) >= 510) failed_ = true;
  }

  // Without a branch on the bin: MPS or LPS is as unpredictable as the
  // data, so both outcomes are computed and selected by a mask.
  __attribute__((always_inline)) int Decision(CabacState& state) {
    const uint32_t s = static_cast<uint32_t>(StateValue(state));
    const uint32_t lps = kCabacLpsByRange[((range_ & 0xC0) << 1) + s];
    const uint32_t mpsRange = range_ - lps;
    const uint64_t scaled = static_cast<uint64_t>(mpsRange) << pending_;
    const uint32_t isLps = window_ >= scaled ? 1 : 0;
    const uint64_t mask = uint64_t{0} - isLps;
    window_ -= scaled & mask;
    const uint32_t range = mpsRange ^ ((mpsRange ^ lps) & static_cast<uint32_t>(mask));
    state = static_cast<CabacState>(kCabacNextState[s + (isLps << 7)]);
    const int shift = __builtin_clz(range) - 23;  // 0 while range >= 256
    range_ = range << shift;
    pending_ -= shift;
    if (pending_ < 8) [[unlikely]] Refill();
    return static_cast<int>((s & 1) ^ isLps);
  }

  __attribute__((always_inline)) int Bypass() {
    --pending_;
    const uint64_t scaled = static_cast<uint64_t>(range_) << pending_;
    const uint32_t bin = window_ >= scaled ? 1 : 0;
    window_ -= scaled & (uint64_t{0} - bin);
    if (pending_ < 8) [[unlikely]] Refill();
    return static_cast<int>(bin);
  }

  // end_of_slice_flag and the bin of mb_type that means I_PCM: a 1 ends the
  // arithmetic code, whose last bit has then been read.
  int Terminate() {
    range_ -= 2;
    if (window_ >= static_cast<uint64_t>(range_) << pending_) return 1;
    if (range_ < 256) {
      range_ <<= 1;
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
  // Loads four more bytes below the window (zeros past the end). Inline
  // and call-free on the common path, so that the engine's registers stay
  // in machine registers through a block's bins.
  __attribute__((always_inline)) void Refill() {
    uint32_t v;
    if (next_ + 4 <= size_) [[likely]] {
      std::memcpy(&v, data_ + next_, 4);
      v = __builtin_bswap32(v);
    } else {
      v = TailBytes(data_, size_, next_);
    }
    next_ += 4;
    window_ = window_ << 32 | v;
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
  uint64_t window_ = 0;  // codIOffset followed by pending_ loaded bits
  int pending_ = 0;      // loaded bits not yet in codIOffset
  uint32_t range_ = 510;  // codIRange
  bool failed_ = false;
};

}  // namespace h264walk
