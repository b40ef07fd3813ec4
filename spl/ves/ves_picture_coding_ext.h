#pragma once
// picture_coding_extension (ISO/IEC 13818-2 6.2.3.1).

#include <cstdint>

#include "spl/base_header_simple.h"

namespace SPL_VES {

// Names of picture_structure 0..3.
constexpr const char* kPictureStructureNames[] = {"Reserved", "Top Field", "Bottom Field", "Frame picture"};

class VESPictureCodingExt : public SPL::BaseHeaderSimple {
 public:
  // Valid whenever the extension is there in full.
  bool Parse(const uint8_t* data, uint32_t size) override;
  // The coding type (Picture_I, _P, _B) a decoder gives a picture whose
  // header's is damaged, from these f_codes: 15 marks a direction without
  // motion vectors.
  int32_t CodingTypeOfFCodes() const;

  uint8_t f_code[2][2] = {};
  uint8_t intra_dc_precision = 0;
  uint8_t picture_structure = 0;
  int32_t top_field_first = 0;
  int32_t frame_pred_frame_dct = 0;
  int32_t concealment_motion_vectors = 0;
  int32_t q_scale_type = 0;
  int32_t intra_vlc_format = 0;
  int32_t alternate_scan = 0;
  int32_t repeat_first_field = 0;
  int32_t chroma_420_type = 0;
  int32_t progressive_frame = 0;
  int32_t composite_display_flag = 0;
  // When composite_display_flag is 1.
  int32_t v_axis = 0;
  uint8_t field_sequence = 0;
  int32_t sub_carrier = 0;
  uint8_t burst_amplitude = 0;
  uint8_t sub_carrier_phase = 0;
};

}  // namespace SPL_VES
