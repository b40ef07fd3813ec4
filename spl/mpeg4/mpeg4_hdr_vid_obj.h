#pragma once
// VideoObject header (ISO/IEC 14496-2 6.2.2): start codes 00 00 01 00 to
// 00 00 01 1F. It carries no fields.

#include <cstdint>

#include "spl/base_header_simple.h"

namespace SPL_MPEG4 {

class MPEG4HdrVidObj : public SPL::BaseHeaderSimple {
 public:
  bool Parse(const uint8_t* data, uint32_t size) override;
};

}  // namespace SPL_MPEG4
