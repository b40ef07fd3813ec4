#pragma once
// VisualObject header (ISO/IEC 14496-2 6.2.2) with its video_signal_type():
// start code 00 00 01 B5. A video object layer without its own verid takes
// visual_object_verid from here.

#include <cstdint>

#include "spl/base_header_simple.h"

namespace SPL_MPEG4 {

// visual_object_type values.
enum E_VisualObjectType : uint8_t {
  VisualObject_Video = 1,
  VisualObject_StillTexture = 2,
  VisualObject_Mesh = 3,
  VisualObject_FBA = 4,
  VisualObject_3DMesh = 5,
};

class MPEG4HdrVisObjStart : public SPL::BaseHeaderSimple {
 public:
  bool Parse(const uint8_t* data, uint32_t size) override;

  int32_t is_visual_object_identifier = 0;
  uint8_t visual_object_verid = 0;  // 1 when not coded
  uint8_t visual_object_priority = 0;
  uint8_t visual_object_type = 0;
  int32_t video_signal_type = 0;
  int32_t video_format = 0;
  int32_t video_range = 0;
  int32_t colour_description = 0;
  uint8_t colour_primaries = 0;
  uint8_t transfer_characteristics = 0;
  uint8_t matrix_coefficients = 0;
};

}  // namespace SPL_MPEG4
