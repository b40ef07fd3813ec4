#pragma once
// The first 16 bits of a DVD sub-picture sub-stream's packet payload
// (0x20-0x3F of private stream 1). Read from the sub_stream_id on, they are
// that id and the high byte of the sub-picture unit's size.

#include <cstdint>

#include "spl/base_header_simple.h"

namespace SPL_SUBP {

class SUBPHdr : public SPL::BaseHeaderSimple {
 public:
  static constexpr uint32_t kSize = 2;

  // Valid when two bytes are there and they are not both 0.
  bool Parse(const uint8_t* data, uint32_t size) override;

  uint32_t spu_word = 0;
};

}  // namespace SPL_SUBP
