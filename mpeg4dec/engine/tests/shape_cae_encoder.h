#pragma once
// Test-only arithmetic encoder of binary shape samples: the mirror of the
// engine's CAE decoder, written from the standard's encoder with its marker
// bits after runs of zeros and its termination.

#include <cstdint>

#include "tests/support/bit_writer.h"

namespace mpeg4dec_test {

class CaeEncoder {
 public:
  explicit CaeEncoder(test_support::BitWriter& out) : out_(out) {}
  // One symbol (0 or 1) with the probability of a 0 in 1/65536.
  void Encode(int symbol, uint32_t probabilityOfZero);
  // The termination bits, and a closing 1 when the data would end in too
  // many zeros or hold no 1.
  void Finish();

 private:
  void PutWithFollow(int bit);
  void Put(int bit);

  test_support::BitWriter& out_;
  uint32_t low_ = 0, range_ = 0x7FFFFFFFu;
  int follow_ = 0;
  bool firstBit_ = true;
  int zerosLeft_ = 3;  // zeros before a marker: 3 at the start, then 10
  bool nonZero_ = false;
};

}  // namespace mpeg4dec_test
