#pragma once
// Reads the bits of a VC-1 unit after its start code. Advanced-profile units
// carry emulation-prevention bytes (00 00 03 before a byte of 00 to 03,
// SMPTE 421M Annex E) like H.264 NAL units, so the H.264 reader, which drops
// them on the fly, does the reading. Past the end it reads zeros and
// Overrun() becomes true.

#include <algorithm>
#include <cstdint>

#include "spl/h264/h264_bitstream_reader.h"

namespace SPL_VC1 {

class VC1BitReader {
 public:
  // The bytes after a start code.
  VC1BitReader(const uint8_t* data, uint32_t size) {
    reader_.Init(data, static_cast<int32_t>(std::min<uint32_t>(size, INT32_MAX)));
  }

  uint32_t ReadBits(uint32_t n) { return reader_.ReadBits(static_cast<int32_t>(n)); }
  int32_t ReadFlag() { return static_cast<int32_t>(reader_.ReadBit()); }
  void SkipBits(uint64_t n) {
    for (; n >= 32 && !Overrun(); n -= 32) reader_.ReadBits(32);
    if (n < 32) reader_.ReadBits(static_cast<int32_t>(n));
  }
  bool Overrun() const { return reader_.Overrun(); }

  // Up to max 1 bits and the 0 that ends them (none after max ones), as the
  // number the code's bits spell: '0' 0, '10' 2, '110' 6, … , max ones 2^max − 1.
  uint32_t ReadOnesCode(uint32_t max) {
    uint32_t code = 0;
    for (uint32_t i = 0; i < max; ++i) {
      const uint32_t bit = reader_.ReadBit();
      code = code << 1 | bit;
      if (!bit) break;
    }
    return code;
  }
  // The number of 0 bits before a 1 (which is read too), at most max (then
  // no 1 is read).
  uint32_t ReadZerosRun(uint32_t max) {
    uint32_t zeros = 0;
    while (zeros < max && reader_.ReadBit() == 0) ++zeros;
    return zeros;
  }

 private:
  SPL_H264::H264BitstreamReader reader_;
};

}  // namespace SPL_VC1
