/*
 * Codes binary symbols arithmetically into a bit stream. Encode narrows the interval of low_ and
 * range_, PutWithFollow sends each settled bit with the held-back ones, and Put inserts a marker 1
 * after a long run of zeros. Finish comes once, after the last symbol.
 */
#include "mpeg4dec/engine/tests/shape_cae_encoder.h"

namespace mpeg4dec_test {

namespace {
constexpr uint32_t kHalf = 0x80000000u, kQuarter = 0x40000000u;
constexpr int kMiddleRun = 10, kTrailingRun = 2;
}  // namespace

void CaeEncoder::Put(int bit) {
  out_.Bit(bit != 0);
  if (bit) {
    nonZero_ = true;
    zerosLeft_ = kMiddleRun;
  } else if (--zerosLeft_ == 0) {
    out_.Bit(true);  // marker
    nonZero_ = true;
    zerosLeft_ = kMiddleRun;
  }
}

void CaeEncoder::PutWithFollow(int bit) {
  // The very first bit is always 0 and not sent.
  if (firstBit_)
    firstBit_ = false;
  else
    Put(bit);
  for (; follow_ > 0; --follow_) Put(!bit);
}

void CaeEncoder::Encode(int symbol, uint32_t p0) {
  const uint32_t p1 = 65536u - p0;
  const int lps = p0 > p1 ? 1 : 0;
  const uint32_t rLps = (range_ >> 16) * (lps ? p1 : p0);
  if (symbol == lps) {
    low_ += range_ - rLps;
    range_ = rLps;
  } else {
    range_ -= rLps;
  }
  while (range_ < kQuarter) {
    if (low_ >= kHalf) {
      PutWithFollow(1);
      low_ -= kHalf;
    } else if (low_ + range_ <= kHalf) {
      PutWithFollow(0);
    } else {
      // The interval straddles the middle, so this bit is still open; it goes out later as the
      // opposite of the next settled bit.
      ++follow_;
      low_ -= kQuarter;
    }
    low_ <<= 1;
    range_ <<= 1;
  }
}

void CaeEncoder::Finish() {
  const int a = static_cast<int>(low_ >> 29);
  int b = static_cast<int>((low_ + range_) >> 29);
  // A sum of exactly 2^32 wraps to 0 and means 8 eighths.
  if (b == 0) b = 8;
  int count, bits;
  if (b - a >= 4 || (b - a == 3 && (a & 1))) {
    count = 2;
    bits = (a >> 1) + 1;
  } else {
    count = 3;
    bits = a + 1;
  }
  for (int i = 1; i <= count; ++i) PutWithFollow((bits >> (count - i)) & 1);
  if (zerosLeft_ < kMiddleRun - kTrailingRun || !nonZero_) PutWithFollow(1);
}

}  // namespace mpeg4dec_test
