#pragma once
// seq_parameter_set_rbsp() (7.3.2.1.1), NAL unit type 7, with its VUI and
// HRD parameters and scaling lists.

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "spl/h264/h264_nal_header.h"
#include "spl/h264/h264_scaling_matrix.h"
#include "spl/h264/h264_syntax.h"
#include "spl/h264/h264_vui_parameters.h"

namespace SPL_H264 {

// Profile names by profile_idc, as the analyser shows them.
struct H264ProfileName {
  uint8_t profile_idc;
  const char* name;
};
inline constexpr H264ProfileName kProfileNames[] = {
    {66, "PROFILE_IDC_Baseline"},     {77, "PROFILE_IDC_Main"},        {88, "PROFILE_IDC_Extended"},
    {100, "PROFILE_IDC_High"},        {110, "PROFILE_IDC_High_10P"},   {122, "PROFILE_IDC_High_422"},
    {144, "PROFILE_IDC_High_444"},
};
// The name of profile_idc, "Unknown" for one the table does not list.
const char* ProfileName(uint8_t profile_idc);

// The profiles whose sequence parameter sets carry chroma_format_idc, the
// bit depths and the scaling lists: 100, 110, 122, 244, 44, 83, 86, 118,
// 128, 138, 139, 134, 135, and 144 (High 4:4:4 of the 2005 edition).
bool HasChromaFormatFields(uint8_t profile_idc);

// The fields of a sequence parameter set, kept apart so that a copy of a
// set (one stored for every set a stream repeats) is one block copy.
struct H264SeqParSetFields {
  static constexpr uint32_t kMaxRefFramesInPocCycle = 255;

  uint8_t profile_idc = 0;
  int32_t constraint_set0_flag = 0;
  int32_t constraint_set1_flag = 0;
  int32_t constraint_set2_flag = 0;
  int32_t constraint_set3_flag = 0;
  int32_t constraint_set4_flag = 0;
  int32_t constraint_set5_flag = 0;
  uint8_t reserved_zero_2bits = 0;
  // The four bits after constraint_set3_flag as one value (constraint_set4,
  // constraint_set5, reserved_zero_2bits).
  uint8_t reserved_zero_4bits = 0;
  uint8_t level_idc = 0;
  uint32_t seq_parameter_set_id = 0;
  uint32_t chroma_format_idc = 1;  // inferred 1 where the profile does not carry it
  int32_t residue_transform_flag = 0;  // separate_colour_plane_flag
  uint32_t bit_depth_luma_minus8 = 0;
  uint32_t bit_depth_chroma_minus8 = 0;
  int32_t lossless_qpprime_flag = 0;  // qpprime_y_zero_transform_bypass_flag
  int32_t seq_scaling_matrix_present_flag = 0;
  H264ScalingMatrix scaling_matrix;
  uint32_t log2_max_frame_num_minus4 = 0;
  uint8_t pic_order_cnt_type = 0;
  uint32_t log2_max_pic_order_cnt_lsb_minus4 = 0;
  int32_t delta_pic_order_always_zero_flag = 0;
  int32_t offset_for_non_ref_pic = 0;
  int32_t offset_for_top_to_bottom_field = 0;
  uint32_t num_ref_frames_in_pic_order_cnt_cycle = 0;
  int32_t offset_for_ref_frame[kMaxRefFramesInPocCycle] = {};
  uint32_t num_ref_frames = 0;  // max_num_ref_frames
  int32_t gaps_in_frame_num_value_allowed_flag = 0;
  uint32_t pic_width_in_mbs_minus1 = 0;
  uint32_t pic_height_in_map_units_minus1 = 0;
  int32_t frame_mbs_only_flag = 0;
  int32_t mb_adaptive_frame_field_flag = 0;
  int32_t direct_8x8_inference_flag = 0;
  int32_t frame_cropping_flag = 0;
  uint32_t frame_crop_left_offset = 0;
  uint32_t frame_crop_right_offset = 0;
  uint32_t frame_crop_top_offset = 0;
  uint32_t frame_crop_bottom_offset = 0;
  int32_t vui_parameters_present_flag = 0;
  H264VuiParameters vui;
};

class H264HdrSeqParSet final : public H264NalHeader, public H264SeqParSetFields {
 public:
  static_assert(std::is_trivially_copyable_v<H264SeqParSetFields>);

  // Range of the se(v) offsets of picture order count type 1.
  static constexpr int32_t kMinOffset = INT32_MIN + 1;
  static constexpr int32_t kMaxOffset = INT32_MAX;

  void Reset() override { *this = H264HdrSeqParSet(); }
  // The unit at data, behind its start code.
  bool Parse(const uint8_t* data, uint32_t size) override { return ParseAfterStartCode(*this, data, size); }
  // The unit at nal, from its NAL header byte on; size is the unit's size
  // (or the bytes to the end of the data).
  bool ParseNal(const uint8_t* nal, uint32_t size);

  // 100 ns units: 2 * num_units_in_tick / time_scale seconds when the VUI
  // gives timing, else 400,000 for frames of 576 or 288 lines and 333,333
  // otherwise (also for a header that is not valid).
  int64_t GetFrameDuration() const;

  // Derived values (7.4.2.1.1).
  uint32_t ChromaArrayType() const { return residue_transform_flag ? 0 : chroma_format_idc; }
  // (The widths are at most 16 bits in a valid header.)
  uint32_t MaxFrameNum() const { return 1u << (std::min<uint32_t>(log2_max_frame_num_minus4, 12) + 4); }
  uint32_t MaxPicOrderCntLsb() const { return 1u << (std::min<uint32_t>(log2_max_pic_order_cnt_lsb_minus4, 12) + 4); }
  uint64_t PicWidthInMbs() const { return uint64_t{pic_width_in_mbs_minus1} + 1; }
  uint64_t FrameHeightInMbs() const { return (uint64_t{pic_height_in_map_units_minus1} + 1) * (frame_mbs_only_flag ? 1 : 2); }
  uint64_t PicSizeInMapUnits() const { return PicWidthInMbs() * (uint64_t{pic_height_in_map_units_minus1} + 1); }
  // ExpectedDeltaPerPicOrderCntCycle (8.2.1.2).
  int64_t ExpectedDeltaPerPicOrderCntCycle() const;

  template <class IO>
  void Syntax(IO& io);
};

template <class IO>
void H264HdrSeqParSet::Syntax(IO& io) {
  io.U(8, profile_idc, "profile_idc");
  io.Flag(constraint_set0_flag, "constraint_set0_flag");
  io.Flag(constraint_set1_flag, "constraint_set1_flag");
  io.Flag(constraint_set2_flag, "constraint_set2_flag");
  io.Flag(constraint_set3_flag, "constraint_set3_flag");
  io.Flag(constraint_set4_flag, "constraint_set4_flag");
  io.Flag(constraint_set5_flag, "constraint_set5_flag");
  io.U(2, reserved_zero_2bits, "reserved_zero_2bits");
  io.Infer(reserved_zero_4bits, constraint_set4_flag << 3 | constraint_set5_flag << 2 | reserved_zero_2bits);
  io.U(8, level_idc, "level_idc");
  io.UE(seq_parameter_set_id, "seq_parameter_set_id", 0, 31);
  if (HasChromaFormatFields(profile_idc)) {
    io.UE(chroma_format_idc, "chroma_format_idc", 0, 3);
    if (chroma_format_idc == 3) io.Flag(residue_transform_flag, "separate_colour_plane_flag");
    io.UE(bit_depth_luma_minus8, "bit_depth_luma_minus8", 0, 6);
    io.UE(bit_depth_chroma_minus8, "bit_depth_chroma_minus8", 0, 6);
    io.Flag(lossless_qpprime_flag, "qpprime_y_zero_transform_bypass_flag");
    io.Flag(seq_scaling_matrix_present_flag, "seq_scaling_matrix_present_flag");
    if (seq_scaling_matrix_present_flag)
      scaling_matrix.Syntax(io, chroma_format_idc != 3 ? 8 : 12, "seq_scaling_list_present_flag");
  } else {
    io.Infer(chroma_format_idc, 1);
  }
  io.UE(log2_max_frame_num_minus4, "log2_max_frame_num_minus4", 0, 12);
  io.UE(pic_order_cnt_type, "pic_order_cnt_type", 0, 2);
  if (pic_order_cnt_type == 0) {
    io.UE(log2_max_pic_order_cnt_lsb_minus4, "log2_max_pic_order_cnt_lsb_minus4", 0, 12);
  } else if (pic_order_cnt_type == 1) {
    io.Flag(delta_pic_order_always_zero_flag, "delta_pic_order_always_zero_flag");
    io.SE(offset_for_non_ref_pic, "offset_for_non_ref_pic", kMinOffset, kMaxOffset);
    io.SE(offset_for_top_to_bottom_field, "offset_for_top_to_bottom_field", kMinOffset, kMaxOffset);
    io.UE(num_ref_frames_in_pic_order_cnt_cycle, "num_ref_frames_in_pic_order_cnt_cycle", 0, kMaxRefFramesInPocCycle);
    for (uint32_t i = 0; i < num_ref_frames_in_pic_order_cnt_cycle && i < kMaxRefFramesInPocCycle && io.Ok(); ++i)
      io.SE(offset_for_ref_frame[i], {"offset_for_ref_frame", static_cast<int32_t>(i)}, kMinOffset, kMaxOffset);
  }
  // MaxDpbFrames is at most 16 at every level.
  io.UE(num_ref_frames, "max_num_ref_frames", 0, 16);
  io.Flag(gaps_in_frame_num_value_allowed_flag, "gaps_in_frame_num_allowed_flag");
  io.UE(pic_width_in_mbs_minus1, "pic_width_in_mbs_minus1", 0, 0xFFFFFFFEu);
  io.UE(pic_height_in_map_units_minus1, "pic_height_in_map_units_minus1", 0, 0xFFFFFFFEu);
  io.Flag(frame_mbs_only_flag, "frame_mbs_only_flag");
  if (!frame_mbs_only_flag) io.Flag(mb_adaptive_frame_field_flag, "mb_adaptive_frame_field_flag");
  io.Flag(direct_8x8_inference_flag, "direct_8x8_inference_flag");
  io.Flag(frame_cropping_flag, "frame_cropping_flag");
  if (frame_cropping_flag) {
    io.UE(frame_crop_left_offset, "frame_crop_left_offset", 0, 0xFFFFFFFEu);
    io.UE(frame_crop_right_offset, "frame_crop_right_offset", 0, 0xFFFFFFFEu);
    io.UE(frame_crop_top_offset, "frame_crop_top_offset", 0, 0xFFFFFFFEu);
    io.UE(frame_crop_bottom_offset, "frame_crop_bottom_offset", 0, 0xFFFFFFFEu);
  }
  io.Flag(vui_parameters_present_flag, "vui_parameters_present_flag");
  if (vui_parameters_present_flag) vui.Syntax(io);
}

}  // namespace SPL_H264
