#pragma once
// VideoObjectLayer header (ISO/IEC 14496-2 6.2.3): start codes 00 00 01 20
// to 00 00 01 2F. Both forms are read: the Fine Granularity Scalable layer
// (video_object_type_indication 18) and every other layer, with shape,
// sprites, quantiser matrices (passed over), complexity estimation, newpred
// and scalability. The VOPs that follow can only be read with it.

#include <cstdint>

#include "spl/base_header_simple.h"
#include "spl/mpeg4/mpeg4_hdr_vis_obj_start.h"

namespace SPL_MPEG4 {

// video_object_layer_shape values.
enum E_VolShape : uint8_t { Shape_Rectangular = 0, Shape_Binary = 1, Shape_BinaryOnly = 2, Shape_Grayscale = 3 };
// sprite_enable values.
enum E_SpriteEnable : uint8_t { Sprite_None = 0, Sprite_Static = 1, Sprite_GMC = 2 };

constexpr uint8_t kFineGranularityScalable = 18;  // video_object_type_indication

// Bits of vop_time_increment for a vop_time_increment_resolution: the fewest
// (at least one) that hold resolution − 1.
int32_t TimeIncrementBits(uint16_t resolution);

class MPEG4HdrVidObjLayer : public SPL::BaseHeaderSimple {
 public:
  // Without the visual object header before the layer, or not in context.
  bool Parse(const uint8_t* data, uint32_t size) override { return Parse(data, size, nullptr); }
  // vo: the visual object header that precedes the layer (may be null); a
  // layer without is_object_layer_identifier takes its verid from there,
  // or 1 (version 1 syntax) without one. Any other verid is read with the
  // syntax the standard gives every verid but 1 (FFmpeg writes 5 for its
  // Advanced Simple layers). Not valid when a tested marker bit is 0 or
  // vop_time_increment_resolution is 0.
  bool Parse(const uint8_t* data, uint32_t size, const MPEG4HdrVisObjStart* vo);

  bool IsVersion1() const { return video_object_layer_verid == 1; }

  int32_t random_accessible_vol = 0;
  uint8_t video_object_type_indication = 0;
  int32_t is_object_layer_identifier = 0;
  uint8_t video_object_layer_verid = 0;
  uint8_t video_object_layer_priority = 0;
  uint8_t aspect_ratio_info = 0;
  uint8_t par_width = 0;
  uint8_t par_height = 0;
  int32_t vol_control_parameters = 0;
  uint8_t chroma_format = 0;
  int32_t low_delay = 0;
  int32_t vbv_parameters = 0;
  uint8_t video_object_layer_shape = 0;
  uint16_t vop_time_increment_resolution = 0;
  int32_t fixed_vop_rate = 0;
  int32_t time_inc_bits = 0;  // derived: the length of vop_time_increment
  uint32_t fixed_vop_time_increment = 0;
  uint32_t video_object_layer_width = 0;
  uint32_t video_object_layer_height = 0;
  int32_t interlaced = 0;
  int32_t obmc_disable = 0;
  uint8_t sprite_enable = 0;
  int32_t sadct_disable = 0;
  int32_t not_8_bit = 0;
  uint8_t quant_precision = 0;
  uint8_t bits_per_pixel = 0;
  int32_t no_gray_quant_update = 0;
  int32_t composition_method = 0;
  int32_t linear_composition = 0;
  int32_t quant_type = 0;
  int32_t quarter_sample = 0;
  int32_t complexity_estimation_disable = 0;
  int32_t resync_marker_disable = 0;
  int32_t data_partitioned = 0;
  int32_t reversible_vlc = 0;
  int32_t newpred_enable = 0;
  int32_t scalability = 0;
  uint8_t fgs_layer_type = 0;
  uint8_t fgs_video_object_layer_priority = 0;
  uint8_t fgs_ref_layer_id = 0;
  int32_t fgs_frequency_weighting_enable = 0;
  int32_t load_fgs_frequency_weighting_matrix = 0;
  int32_t fgst_frequency_weighting_enable = 0;
  int32_t load_fgst_frequency_weighting_matrix = 0;
  int32_t fgs_resync_marker_disable = 0;
  uint16_t first_half_bit_rate = 0;
  uint16_t latter_half_bit_rate = 0;
  uint16_t first_half_vbv_buffer_size = 0;
  uint8_t latter_half_vbv_buffer_size = 0;
  uint16_t first_half_vbv_occupancy = 0;
  uint16_t latter_half_vbv_occupancy = 0;
  uint8_t video_object_layer_shape_extension = 0;
  uint16_t sprite_width = 0;
  uint16_t sprite_height = 0;
  uint16_t sprite_left_coordinate = 0;
  uint16_t sprite_top_coordinate = 0;
  uint8_t no_of_sprite_warping_points = 0;
  uint8_t sprite_warping_accuracy = 0;
  int32_t sprite_brightness_change = 0;
  int32_t low_latency_sprite_enable = 0;
  int32_t load_intra_quant_mat = 0;
  int32_t load_nonintra_quant_mat = 0;
  uint8_t upstream_message_type = 0;
  int32_t newpred_segment_type = 0;
  int32_t reduced_resolution_vop_enable = 0;
  // define_vop_complexity_estimation_header()
  uint8_t estimation_method = 0;
  int32_t shape_comlexity_estimation_disable = 0;
  int32_t opaque = 0;
  int32_t transparent = 0;
  int32_t intra_cae = 0;
  int32_t inter_cae = 0;
  int32_t no_update = 0;
  int32_t upsampling = 0;
  int32_t texture_complexity_estimation_set_1_disable = 0;
  int32_t intra_blocks = 0;
  int32_t inter_blocks = 0;
  int32_t inter4v_blocks = 0;
  int32_t not_coded_blocks = 0;
  int32_t texture_complexity_estimation_set_2_disable = 0;
  int32_t dct_coefs = 0;
  int32_t dct_lines = 0;
  int32_t vlc_symbols = 0;
  int32_t vlc_bits = 0;
  int32_t motion_compensation_complexity_disable = 0;
  int32_t apm = 0;
  int32_t npm = 0;
  int32_t interpolate_mc_q = 0;
  int32_t forw_back_mc_q = 0;
  int32_t halfpel2 = 0;
  int32_t halfpel4 = 0;
  int32_t version2_complexity_estimation_disable = 0;
  int32_t sadct = 0;
  int32_t quarterpel = 0;
  // scalability
  int32_t hierarchy_type = 0;
  uint8_t ref_layer_id = 0;
  int32_t ref_sampling_direc = 0;
  uint8_t hor_sampling_factor_n = 0;
  uint8_t hor_sampling_factor_m = 0;
  uint8_t vert_sampling_factor_n = 0;
  uint8_t vert_sampling_factor_m = 0;
  int32_t enhancement_type = 0;
  int32_t use_ref_shape = 0;
  int32_t use_ref_texture = 0;
  uint8_t shape_hor_sampling_factor_n = 0;
  uint8_t shape_hor_sampling_factor_m = 0;
  uint8_t shape_vert_sampling_factor_n = 0;
  uint8_t shape_vert_sampling_factor_m = 0;
};

}  // namespace SPL_MPEG4
