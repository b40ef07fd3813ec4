/*
 * Reads the two bytes big-endian, so 0x20 0x01 gives 0x2001; zero is refused.
 */
#include "spl/subp/subp_hdr.h"

namespace SPL_SUBP {

bool SUBPHdr::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (!data || size < kSize) return false;
  spu_word = uint32_t{data[0]} << 8 | data[1];
  valid_ = spu_word != 0;
  return valid_;
}

}  // namespace SPL_SUBP
