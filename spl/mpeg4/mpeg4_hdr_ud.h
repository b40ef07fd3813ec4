#pragma once
// user_data (ISO/IEC 14496-2 6.2.2.1): start code 00 00 01 B2. The bytes
// themselves are not kept.

#include <cstdint>

#include "spl/base_header_simple.h"

namespace SPL_MPEG4 {

class MPEG4HdrUD : public SPL::BaseHeaderSimple {
 public:
  bool Parse(const uint8_t* data, uint32_t size) override;
};

}  // namespace SPL_MPEG4
