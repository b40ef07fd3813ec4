/*
 * Decodes binary symbols from an arithmetic-coded bit run, dropping the marker bits that break up
 * runs of zeros. Start loads 31 bits at the reader's position, DecodeSymbol narrows the interval
 * and pulls in further bits, and Stop must follow the last symbol to hand the position back.
 * Markers are tracked twice, as bits are loaded and as they are consumed, with extraBits_ counting
 * those in between.
 */
#include "mpeg4dec/engine/shape/cae_decoder.h"

#include "mpeg4dec/engine/shape/cae_constants.h"

namespace mpeg4dec {

uint32_t CaeDecoder::LookBit(int64_t offset) const {
  const int64_t bit = pos_ + offset;
  if (bit < 0 || bit >= sizeBits_) return 0;
  return (data_[bit >> 3] >> (7 - (bit & 7))) & 1u;
}

void CaeDecoder::Start(const CoreBitReader& reader) {
  data_ = reader.Data();
  sizeBits_ = static_cast<int64_t>(reader.Size()) * 8;
  pos_ = reader.BitPosition();
  value_ = 0;
  zerosAhead_ = kCaeMaxHeading;
  extraBits_ = 0;
  // The encoder leaves out its first bit (always 0): the value register
  // holds the next 31 bits.
  for (int i = 0; i < kCaeCodeBits - 1; ++i) {
    const uint32_t bit = LookBit(i + extraBits_);
    value_ += value_ + bit;
    if (bit == 0) {
      if (--zerosAhead_ == 0) {
        ++extraBits_;
        zerosAhead_ = kCaeMaxMiddle;
      }
    } else {
      zerosAhead_ = kCaeMaxMiddle;
    }
  }
  low_ = 0;
  range_ = kCaeHalf - 1;
  pipe_ = value_;
  zerosConsumed_ = kCaeMaxHeading;
  nonZero_ = false;
}

// pipe_ keeps the bits as loaded, because the subtractions during renormalisation change value_
// and it can no longer tell whether a consumed bit was zero.
void CaeDecoder::AddNextInputBit() {
  // The oldest bit of the look-ahead is consumed; a marker after a run of
  // zeros goes with it.
  if (((pipe_ >> (kCaeCodeBits - 2)) & 1u) == 0) {
    if (--zerosConsumed_ == 0) {
      ++pos_;
      --extraBits_;
      zerosConsumed_ = kCaeMaxMiddle;
      nonZero_ = true;
    }
  } else {
    zerosConsumed_ = kCaeMaxMiddle;
    nonZero_ = true;
  }
  ++pos_;
  const uint32_t bit = LookBit(kCaeCodeBits - 2 + extraBits_);
  value_ += value_ + bit;
  pipe_ += pipe_ + bit;
  if (bit == 0) {
    if (--zerosAhead_ == 0) {
      zerosAhead_ = kCaeMaxMiddle;
      ++extraBits_;
    }
  } else {
    zerosAhead_ = kCaeMaxMiddle;
  }
}

int CaeDecoder::DecodeSymbol(uint32_t probabilityOfZero) {
  const uint32_t p0 = probabilityOfZero;
  const uint32_t p1 = 65536u - p0;
  const int lessProbable = p0 > p1 ? 1 : 0;
  const uint32_t pLess = lessProbable ? p1 : p0;
  const uint32_t rLess = (range_ >> 16) * pLess;
  int symbol;
  // The less probable symbol owns the top rLess of the interval. With p0 = 49152 and the initial
  // range, rLess is 32767 * 16384 = 536854528.
  if (value_ - low_ >= range_ - rLess) {
    symbol = lessProbable;
    low_ += range_ - rLess;
    range_ = rLess;
  } else {
    symbol = 1 - lessProbable;
    range_ -= rLess;
  }
  while (range_ < kCaeQuarter) {
    // Subtracting the same amount from value_ and low_ preserves their distance while making room
    // to double.
    if (low_ >= kCaeHalf) {
      value_ -= kCaeHalf;
      low_ -= kCaeHalf;
    } else if (low_ + range_ > kCaeHalf) {
      value_ -= kCaeQuarter;
      low_ -= kCaeQuarter;
    }
    low_ += low_;
    range_ += range_;
    AddNextInputBit();
  }
  return symbol;
}

bool CaeDecoder::Stop(CoreBitReader& reader) {
  const int a = static_cast<int>(low_ >> (kCaeCodeBits - 3));
  int b = static_cast<int>((range_ + low_) >> (kCaeCodeBits - 3));
  // A sum of exactly 2^32 wraps to 0 and stands for 8.
  if (b == 0) b = 8;
  const int bits = (b - a >= 4 || (b - a == 3 && (a & 1))) ? 2 : 3;
  // The first of the termination bits was the encoder's dropped bit.
  for (int i = 1; i < bits; ++i) AddNextInputBit();
  // Three or more zeros since the last 1, or no 1 at all, mean a closing 1 follows and is skipped.
  if (zerosConsumed_ < kCaeMaxMiddle - kCaeMaxTrailing || !nonZero_) ++pos_;
  reader.SeekToBit(pos_);
  return pos_ <= sizeBits_;
}

}  // namespace mpeg4dec
