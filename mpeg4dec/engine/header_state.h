#pragma once
// What the headers of a stream leave in the decoder core: the layer (VOL),
// the current VOP, the GOV and the short-header picture. Plain values only,
// so a failed layer header restores the previous state by assignment.

#include <array>
#include <cstdint>

#include "mpeg4dec/engine/dsp/gmc_parameters.h"
#include "mpeg4dec/engine/frame_info.h"

namespace mpeg4dec {

enum class SpriteMode : int32_t { None = 0, Static = 1, Gmc = 4 };

struct WarpingPoint {
  int32_t du = 0, dv = 0;
};

struct LayerState {
  bool parsed = false;
  int32_t startCode = 0;
  uint8_t video_object_layer_id = 0;  // low four bits of the start code
  uint8_t random_accessible_vol = 0, video_object_type_indication = 0, is_object_layer_identifier = 0;
  uint8_t video_object_layer_verid = 1, video_object_layer_priority = 0;
  uint8_t aspect_ratio_info = 0, par_width = 0, par_height = 0;
  uint8_t vol_control_parameters = 0, chroma_format = 0, low_delay = 0, vbv_parameters = 0;
  int32_t first_half_bit_rate = 0, latter_half_bit_rate = 0, first_half_vbv_buffer_size = 0;
  uint8_t latter_half_vbv_buffer_size = 0;
  int32_t first_half_vbv_occupancy = 0, latter_half_vbv_occupancy = 0;
  uint8_t video_object_layer_shape = 0;  // as coded
  bool binaryOnly = false;
  // Layers with shape: 0 rectangular, 1 binary (binary only too), 2 grey-scale.
  int32_t workingShape = 0;
  uint8_t sadct_disable = 1, no_gray_quant_update = 0;
  int32_t vop_time_increment_resolution = 0;
  int32_t timeIncrementBits = 1;
  uint8_t fixed_vop_rate = 0;
  int32_t fixed_vop_time_increment = 0;
  int32_t width = 0, height = 0;
  uint8_t interlaced = 0, obmc_disable = 0;
  int32_t sprite_enable = 0;  // as coded: 0 or 2 (GMC)
  SpriteMode spriteMode = SpriteMode::None;
  int32_t no_of_sprite_warping_points = 0, sprite_warping_accuracy = 0, sprite_brightness_change = 0;
  uint8_t not_8_bit = 0;
  int32_t quant_precision = 5, bits_per_pixel = 8;
  uint8_t quant_type = 0, load_intra_quant_mat = 0, load_nonintra_quant_mat = 0;
  std::array<uint8_t, 64> intraMatrix{}, nonIntraMatrix{};            // raster order
  std::array<uint8_t, 64> intraMatrixCoded{}, nonIntraMatrixCoded{};  // as read (scan order, up to the 0)
  // Grey-scale layers: the matrices of the alpha blocks.
  uint8_t load_intra_quant_mat_grayscale = 0, load_nonintra_quant_mat_grayscale = 0;
  std::array<uint8_t, 64> greyIntraMatrix{}, greyNonIntraMatrix{};  // raster order
  uint8_t quarter_sample = 0;
  uint8_t complexity_estimation_disable = 1;
  int32_t estimation_method = 0;
  // The enabled estimates, in the standard's order: opaque, transparent,
  // intra_cae, inter_cae, no_update, upsampling, intra_blocks, inter_blocks,
  // inter4v_blocks, not_coded_blocks, dct_coefs, dct_lines, vlc_symbols,
  // vlc_bits, apm, npm, interpolate_mc_q, forw_back_mc_q, halfpel2, halfpel4.
  std::array<uint8_t, 20> estimates{};
  uint8_t resync_marker_disable = 0, data_partitioned = 0, reversible_vlc = 0;
  uint8_t newpred_enable = 0, requested_upstream_message_type = 0, newpred_segment_type = 0;
  uint8_t reduced_resolution_vop_enable = 0, scalability = 0;
};

struct VopState {
  int32_t vop_coding_type = 0;  // 0 I, 1 P, 2 B, 3 S; 4 the short-header improved PB type
  int32_t modulo_time_base = 0;
  int32_t vop_time_increment = 0;
  int32_t vop_coded = 0;
  int32_t timeBaseLast = 0, timeBasePrevious = 0;
  int64_t vopTime100ns = 0;
  int32_t seconds = 0;  // whole seconds of the VOP time
  // False for a B-VOP of an interlaced layer whose field distances, counted
  // as FFmpeg counts them, leave it no field from one of its references:
  // it is not shown.
  bool shownByFieldTimes = true;
  int32_t vop_rounding_type = 0;
  // Layers with shape: the VOP window (picture coordinates) and its chroma
  // window, the shape coding fields and the constant alpha.
  int32_t vop_width = 0, vop_height = 0;
  int32_t vop_horizontal_mc_spatial_ref = 0, vop_vertical_mc_spatial_ref = 0;
  int32_t windowLeft = 0, windowTop = 0, windowRight = 0, windowBottom = 0;
  int32_t chromaLeft = 0, chromaTop = 0, chromaRight = 0, chromaBottom = 0;
  int32_t change_conv_ratio_disable = 0;
  int32_t vop_constant_alpha = 0, vop_constant_alpha_value = 255;
  int32_t vop_shape_coding_type = 0;  // 0 intra, 1 inter
  int32_t vop_alpha_quant = 0;        // grey-scale layers
  std::array<int32_t, 20> dcecs{};
  int32_t intra_dc_vlc_thr = 0, top_field_first = 0, alternate_vertical_scan_flag = 0;
  int32_t intraQuant = 0, quant = 0, bQuant = 0;
  int32_t vop_fcode_forward = 1, vop_fcode_backward = 1;
  int32_t forwardScale = 1, backwardScale = 1, forwardRange = 32, backwardRange = 32;
  int32_t unrestrictedVectors = 0;
  std::array<WarpingPoint, 3> trajectory{};
  GmcParameters gmc;
  int32_t headerCount = 0;
};

struct GovState {
  uint8_t seen = 0;
  uint32_t time_code = 0;
  uint8_t closed_gov = 0, broken_link = 0;
  int32_t pending = 0, brokenLinkFlag = 0;
};

// UUI as VlcUui decodes it: "01" leaves UVLC vectors unlimited, "1" limits
// them by the picture size.
constexpr int32_t kUuiUnlimited = 1, kUuiLimited = 2;

struct ShortHeaderState {
  int32_t temporalReference = 0;
  int32_t sourceFormat = 0;
  int32_t umvMode = 0;
  int32_t advancedPrediction = 0, arithmeticCoding = 0, pbFrames = 0, dbquant = 0;
  int32_t customPcf = 0, advancedIntra = 0, alternativeInterVlc = 0, uui = 0;
  int32_t gobCount = 0, macroblocksPerGob = 0;
  // Continuous presence multipoint: GOB and slice headers carry a
  // sub-bitstream indicator.
  int32_t cpm = 0;
  // Slice structured mode, with its submodes (SSS): rectangular slices and
  // arbitrary slice ordering.
  int32_t sliceStructured = 0, rectangularSlices = 0, arbitrarySliceOrder = 0;
  // Options of the last PLUSPTYPE header with UFEP 1, carried over to the
  // pictures with UFEP 0 as H.263 requires.
  struct Options {
    bool valid = false;
    int32_t sourceFormat = 0, customPcf = 0, umv = 0, sac = 0, ap = 0, aic = 0, df = 0, ss = 0, rps = 0, isd = 0,
            aiv = 0, mq = 0;
    int32_t rectangularSlices = 0, arbitrarySliceOrder = 0;  // SSS, with ss
  } lastOptions;
  // The summary words of that header (custom format, clock), carried the same way.
  ShortHeaderSummary lastSummary{};
};

}  // namespace mpeg4dec
