/*
 * Turns bins into bits by binary arithmetic coding: the interval held in low_ and range_ shrinks
 * with each bin, and bits that are settled go out through PutBit. Decision also adapts one state
 * per context. Terminate(1) flushes the coder, so Pcm has to restart it before more bins are
 * written.
 */
#include "outside/h264walk/tests/cabac_test_encoder.h"

#include "outside/h264walk/h264walk_cabac_tables.h"

namespace h264walk_test {

using namespace h264walk;

CabacTestEncoder::CabacTestEncoder(bool intra, int cabacInitIdc, int sliceQp) {
  InitCabacStates(states_, intra, cabacInitIdc, sliceQp);
  Start();
}

void CabacTestEncoder::Start() {
  low_ = 0;
  range_ = 510;
  firstBit_ = true;
  outstanding_ = 0;
}

void CabacTestEncoder::PutBit(int bit) {
  if (firstBit_) firstBit_ = false;
  else w_.Bit(bit != 0);
  // Bits held back while a carry was still possible come out as the inverse of this one: a 1 with
  // two outstanding writes 1, 0, 0.
  for (; outstanding_ > 0; --outstanding_) w_.Bit(bit == 0);
}

void CabacTestEncoder::Renormalise() {
  while (range_ < 256) {
    if (low_ < 256) {
      PutBit(0);
    } else if (low_ >= 512) {
      low_ -= 512;
      PutBit(1);
    } else {
      low_ -= 256;
      ++outstanding_;
    }
    range_ <<= 1;
    low_ <<= 1;
  }
}

void CabacTestEncoder::Decision(int ctxIdx, int bin) {
  const int s = StateValue(states_[ctxIdx]);
  const uint32_t lps = kCabacRangeTabLps[s >> 1][(range_ >> 6) & 3];
  range_ -= lps;
  if (bin != (s & 1)) {
    low_ += range_;
    range_ = lps;
    states_[ctxIdx] = static_cast<CabacState>(kCabacNextStateLps[static_cast<size_t>(s)]);
  } else {
    states_[ctxIdx] = static_cast<CabacState>(kCabacNextStateMps[static_cast<size_t>(s)]);
  }
  Renormalise();
}

void CabacTestEncoder::Bypass(int bin) {
  // Doubling low_ stands in for halving range_, so the limits below are twice those in
  // Renormalise.
  low_ <<= 1;
  if (bin) low_ += range_;
  if (low_ >= 1024) {
    PutBit(1);
    low_ -= 1024;
  } else if (low_ < 512) {
    PutBit(0);
  } else {
    low_ -= 512;
    ++outstanding_;
  }
}

void CabacTestEncoder::Terminate(int bin) {
  range_ -= 2;
  if (!bin) {
    Renormalise();
    return;
  }
  low_ += range_;
  // Flush: the last bit written is 1 (the rbsp_stop_one_bit at a slice's end).
  range_ = 2;
  // Range 2 doubles seven times to reach 256; bits 9 to 7 of low_ are then written.
  Renormalise();
  PutBit((low_ >> 9) & 1);
  w_.Bits(((low_ >> 7) & 3) | 1, 2);
}

void CabacTestEncoder::Pcm(const std::vector<uint8_t>& samples) {
  w_.AlignZero();
  w_.Bytes(samples);
  Start();
}

std::vector<uint8_t> CabacTestEncoder::Finish() {
  Terminate(1);
  w_.AlignZero();
  return w_.Take();
}

}  // namespace h264walk_test
