#pragma once
// visual_object_sequence header (ISO/IEC 14496-2 6.2.2): start code 00 00 01 B0.

#include <cstdint>

#include "spl/base_header_simple.h"

namespace SPL_MPEG4 {

class MPEG4HdrVisObjSeqStart : public SPL::BaseHeaderSimple {
 public:
  bool Parse(const uint8_t* data, uint32_t size) override;

  uint8_t profile_and_level_indication = 0;
};

}  // namespace SPL_MPEG4
