#pragma once
// Context-based arithmetic decoding of binary shape samples. The coder
// works on 32-bit low/range/value registers and reads its input with the
// marker bits the encoder inserts after runs of zeros (so no start code can
// be emulated) removed. Input past the end of the data reads as zeros and
// is reported at Stop; nothing outside the data is ever read.

#include <cstdint>

#include "mpeg4dec/engine/core_bit_reader.h"

namespace mpeg4dec {

class CaeDecoder {
 public:
  // Starts at the reader's position.
  void Start(const CoreBitReader& reader);
  // One symbol: 1 (opaque) or 0, given the probability of a 0 in 1/65536.
  int DecodeSymbol(uint32_t probabilityOfZero);
  // Consumes the termination bits and moves the reader past the coded
  // data; false when the data ended before the coded symbols did.
  bool Stop(CoreBitReader& reader);

 private:
  uint32_t LookBit(int64_t offset) const;
  void AddNextInputBit();

  const uint8_t* data_ = nullptr;
  int64_t sizeBits_ = 0;
  int64_t pos_ = 0;  // the first bit not yet consumed
  uint32_t low_ = 0, range_ = 0, value_ = 0, pipe_ = 0;
  int32_t extraBits_ = 0;       // marker bits inside the look-ahead
  int32_t zerosAhead_ = 0;      // zeros still allowed before a marker, look-ahead side
  int32_t zerosConsumed_ = 0;   // the same on the consumed side
  bool nonZero_ = false;        // a 1 was consumed
};

}  // namespace mpeg4dec
