#pragma once
// user_data (ISO/IEC 13818-2 6.2.2.2.2). Only its presence is kept.

#include <cstdint>

#include "spl/base_header_simple.h"

namespace SPL_VES {

class VESHdrUserData : public SPL::BaseHeaderSimple {
 public:
  bool Parse(const uint8_t* data, uint32_t size) override;
};

}  // namespace SPL_VES
