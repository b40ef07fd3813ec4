#pragma once
// Group_of_VideoObjectPlane header (ISO/IEC 14496-2 6.2.4): start code
// 00 00 01 B3, then the time code and two flags.

#include <cstdint>

#include "spl/base_header_simple.h"

namespace SPL_MPEG4 {

class MPEG4HdrGOV : public SPL::BaseHeaderSimple {
 public:
  // Valid when the marker bit between minutes and seconds is 1. The time
  // values are kept as coded, without range checks.
  bool Parse(const uint8_t* data, uint32_t size) override;

  uint8_t time_code_hours = 0;
  uint8_t time_code_minutes = 0;
  uint8_t time_code_seconds = 0;
  int32_t closed_gov = 0;
  int32_t broken_link = 0;
};

}  // namespace SPL_MPEG4
