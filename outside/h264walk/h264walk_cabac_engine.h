#pragma once
// The CABAC arithmetic decoding engine: the context variables of a slice
// and the three ways to decode a bin (with a context, bypass, terminate),
// reading through the slice's SliceBits one renormalisation at a time, so
// the reader's position is always the number of bits the engine consumed.

#include <cstdint>

#include "outside/h264walk/h264walk_bits.h"
#include "outside/h264walk/h264walk_cabac_init_values.h"
#include "outside/h264walk/h264walk_cabac_tables.h"

namespace h264walk {

// A context variable packed as pStateIdx * 2 + valMPS.
using CabacState = uint8_t;

// The states of every context after initialisation for a slice: I and SI
// slices take intra = true; the others their cabac_init_idc (0..2).
// sliceQp is SliceQPY, clipped to 0..51 as the initialisation asks.
void InitCabacStates(CabacState* states, bool intra, int cabacInitIdc, int sliceQp);

class CabacEngine {
 public:
  explicit CabacEngine(SliceBits& bits) : bits_(bits) {}

  // Loads the first 9 bits; bits must stand at a byte boundary.
  void Start() {
    range_ = 510;
    offset_ = bits_.Read(9);
    // 510 and 511 are not allowed: the engine would leave its range.
    if (offset_ >= 510) bits_.SetFailed();
  }

  int Decision(CabacState& state) {
    const uint32_t lps = kCabacRangeTabLps[state >> 1][(range_ >> 6) & 3];
    range_ -= lps;
    int bin;
    if (offset_ < range_) {
      bin = state & 1;
      state = kCabacNextStateMps[state];
      if (range_ >= 256) return bin;
    } else {
      offset_ -= range_;
      range_ = lps;
      bin = (state & 1) ^ 1;
      state = kCabacNextStateLps[state];
    }
    const int shift = __builtin_clz(range_) - 23;  // range_ < 256 here
    range_ <<= shift;
    offset_ = (offset_ << shift) | bits_.Read(shift);
    return bin;
  }

  int Bypass() {
    offset_ = (offset_ << 1) | bits_.ReadBit();
    if (offset_ >= range_) {
      offset_ -= range_;
      return 1;
    }
    return 0;
  }

  // end_of_slice_flag and the bin of mb_type that means I_PCM: a 1 ends the
  // arithmetic code, whose last bit has then been read.
  int Terminate() {
    range_ -= 2;
    if (offset_ >= range_) return 1;
    if (range_ < 256) {
      range_ <<= 1;
      offset_ = (offset_ << 1) | bits_.ReadBit();
    }
    return 0;
  }

 private:
  SliceBits& bits_;
  uint32_t range_ = 510;  // codIRange
  uint32_t offset_ = 0;   // codIOffset
};

}  // namespace h264walk
