#pragma once
// sequence_display_extension (ISO/IEC 13818-2 6.2.2.4).

#include <cstdint>

#include "spl/base_header_simple.h"

namespace SPL_VES {

class VESHdrSeqDisplayExt : public SPL::BaseHeaderSimple {
 public:
  // Valid when the marker bit is 1.
  bool Parse(const uint8_t* data, uint32_t size) override;

  uint8_t video_format = 0;
  int32_t colour_description = 0;
  // When colour_description is 1.
  uint8_t colour_primaries = 0;
  uint8_t transfer_characteristics = 0;
  uint8_t matrix_coefficients = 0;
  uint16_t display_horizontal_size = 0;
  uint16_t display_vertical_size = 0;
  int32_t marker_bit = 0;
};

}  // namespace SPL_VES
