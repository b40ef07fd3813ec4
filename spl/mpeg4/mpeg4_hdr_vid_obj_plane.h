#pragma once
// VideoObjectPlane header (ISO/IEC 14496-2 6.2.5): start code 00 00 01 B6,
// read with the video object layer it belongs to, up to intra_dc_vlc_thr.

#include <cstdint>

#include "spl/base_header_simple.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_layer.h"

namespace SPL_MPEG4 {

// vop_coding_type values.
enum E_VopCodingType : uint8_t { Vop_I = 0, Vop_P = 1, Vop_B = 2, Vop_S = 3 };

constexpr uint8_t kAbsent = 255;  // vop_rounding_type and intra_dc_vlc_thr when not coded

class MPEG4HdrVidObjPlane : public SPL::BaseHeaderSimple {
 public:
  // A VOP cannot be read without its layer: always fails.
  bool Parse(const uint8_t* data, uint32_t size) override;
  // With the layer the VOP belongs to (which must be valid). Not valid when
  // a marker bit around vop_time_increment is 0.
  bool Parse(const uint8_t* data, uint32_t size, const MPEG4HdrVidObjLayer& vol);
  // Only vop_coding_type, for callers that need the picture type alone.
  bool ParseCodingType(const uint8_t* data, uint32_t size);

  uint8_t vop_coding_type = 0;
  int32_t picture_type = 0;  // vop_coding_type again
  uint32_t vop_time_increment = 0;
  int32_t modulo_time_base = 0;  // the number of 1 bits before the terminating 0
  int32_t vop_coded = 0;
  uint8_t vop_rounding_type = kAbsent;
  uint8_t intra_dc_vlc_thr = kAbsent;
  uint16_t vop_id = 0;
  int32_t vop_id_for_prediction_indication = 0;
  uint16_t vop_id_for_prediction = 0;
  int32_t vop_reduced_resolution = 0;
  uint16_t vop_width = 0;
  uint16_t vop_height = 0;
  uint16_t vop_horisontal_mc_spatial_ref = 0;
  uint16_t vop_vertical_mc_spatial_ref = 0;
  int32_t background_composition = 0;
  int32_t change_conv_ratio_disable = 0;
  int32_t vop_constant_alpha = 0;
  uint8_t vop_constant_alpha_value = 0;
};

}  // namespace SPL_MPEG4
