#pragma once
// group_of_pictures_header (ISO/IEC 13818-2 6.2.2.6).

#include <cstdint>

#include "spl/base_header_simple.h"

namespace SPL_VES {

class VESGop : public SPL::BaseHeaderSimple {
 public:
  // Valid when the time code's marker bit is 1 and hours ≤ 23, minutes,
  // seconds and pictures ≤ 59.
  bool Parse(const uint8_t* data, uint32_t size) override;

  int32_t drop_frame_flag = 0;
  uint8_t time_code_hours = 0;
  uint8_t time_code_minutes = 0;
  uint8_t time_code_seconds = 0;
  uint8_t time_code_pictures = 0;
  uint8_t closed_gop = 0;
  uint8_t broken_link = 0;
};

}  // namespace SPL_VES
