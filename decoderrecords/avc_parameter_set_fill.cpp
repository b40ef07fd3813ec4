/*
 * Copies parsed H.264 parameter sets and slice headers from the parser library's structures into
 * fixed records. Each of the three entry points zeroes its record and then fills it field by
 * field, so a field that is not written reads as 0. Most values stay as coded, in their minus1,
 * minus4 or scaled forms, and optional parts are copied without looking at the flags that say
 * whether they were present. Picture order offsets and reordering commands are cut to the record's
 * limits.
 */
#include "decoderrecords/avc_parameter_set_fill.h"

#include <algorithm>
#include <cstring>

namespace avc_records {

namespace {

// The library keeps list entries transposed (column-major); the record keeps
// them in the order they were coded.
template <class Record>
void FillScaling(const SPL_H264::H264ScalingMatrix& m, Record& r) {
  // Lists 0 to 5 are 4x4 with 16 entries and later ones are 8x8 with 64, so list 6 reads
  // scaling_list_8x8[0]. Entries are copied even when the present flag is 0, so a reader has to
  // check the flag first.
  for (int i = 0; i < kAvcScalingLists; ++i) {
    ScalingListPresent(r, i) = m.scaling_list_present_flag[i];
    const bool small = i < 6;
    const int n = small ? 4 : 8;
    const uint8_t* scan = small ? SPL_H264::kZigZag4x4 : SPL_H264::kZigZag8x8;
    const int16_t* list = small ? m.scaling_list_4x4[i] : m.scaling_list_8x8[i - 6];
    for (int j = 0; j < n * n; ++j) {
      // scan[j] is a row-by-row position, while the library's list runs column by column. In a 4x4
      // list a scan value of 1 is row 0, column 1, and is read from list[1 * 4 + 0], that is
      // list[4]. A list symmetric about its diagonal comes out the same with the two swapped, so
      // try changes with an asymmetric one.
      const int row = scan[j] / n, column = scan[j] % n;
      ScalingListEntry(r, i, j) = list[column * n + row];
    }
  }
}

// Rates and sizes are copied as coded, without applying the scale. H.264 computes the bit rate as
// (bit_rate_value_minus1 + 1) << (6 + bit_rate_scale), so 999 with scale 0 is 64000 bits per
// second.
void FillHrd(const SPL_H264::H264HrdParameters& h, AvcHrdRecord& r) {
  r.cpb_cnt_minus1 = static_cast<int32_t>(h.cpb_cnt_minus1);
  r.bit_rate_scale = h.bit_rate_scale;
  r.cpb_size_scale = h.cpb_size_scale;
  // The bound is the fixed limit, not cpb_cnt_minus1, so only the first cpb_cnt_minus1 + 1 entries
  // are meaningful to a reader.
  for (uint32_t i = 0; i < 32 && i < SPL_H264::H264HrdParameters::kMaxCpbCount; ++i) {
    r.bit_rate_value_minus1[i] = static_cast<int32_t>(h.bit_rate_value_minus1[i]);
    r.cpb_size_value_minus1[i] = static_cast<int32_t>(h.cpb_size_value_minus1[i]);
    r.cbr_flag[i] = h.cbr_flag[i];
  }
  r.initial_cpb_removal_delay_length_minus1 = h.initial_cpb_removal_delay_length_minus1;
  r.cpb_removal_delay_length_minus1 = h.cpb_removal_delay_length_minus1;
  r.dpb_output_delay_length_minus1 = h.dpb_output_delay_length_minus1;
  r.time_offset_length = h.time_offset_length;
}

}  // namespace

void FillSpsRecord(const SPL_H264::H264HdrSeqParSet& s, AvcSpsRecord& r) {
  // Reference frame offsets past the cycle length are not written below and rely on this to read
  // as 0. The record must stay a plain struct, as memset would wreck a member that manages its own
  // state.
  std::memset(&r, 0, sizeof r);
  r.profile_idc = s.profile_idc;
  r.constraint_set0_flag = s.constraint_set0_flag;
  r.constraint_set1_flag = s.constraint_set1_flag;
  r.constraint_set2_flag = s.constraint_set2_flag;
  r.constraint_set3_flag = s.constraint_set3_flag;
  r.constraint_bits_after_set3 = s.reserved_zero_4bits;
  r.level_idc = s.level_idc;
  r.seq_parameter_set_id = static_cast<int32_t>(s.seq_parameter_set_id);
  r.chroma_format_idc = static_cast<int32_t>(s.chroma_format_idc);
  r.residual_colour_transform_flag = s.residue_transform_flag;
  r.bit_depth_luma_minus8 = static_cast<int32_t>(s.bit_depth_luma_minus8);
  r.bit_depth_chroma_minus8 = static_cast<int32_t>(s.bit_depth_chroma_minus8);
  r.qpprime_y_zero_transform_bypass_flag = s.lossless_qpprime_flag;
  r.seq_scaling_matrix_present_flag = s.seq_scaling_matrix_present_flag;
  FillScaling(s.scaling_matrix, r);
  r.log2_max_frame_num_minus4 = static_cast<int32_t>(s.log2_max_frame_num_minus4);
  r.pic_order_cnt_type = s.pic_order_cnt_type;
  r.log2_max_pic_order_cnt_lsb_minus4 = static_cast<int32_t>(s.log2_max_pic_order_cnt_lsb_minus4);
  r.delta_pic_order_always_zero_flag = s.delta_pic_order_always_zero_flag;
  r.offset_for_non_ref_pic = s.offset_for_non_ref_pic;
  r.offset_for_top_to_bottom_field = s.offset_for_top_to_bottom_field;
  // The limit is applied while the count is still unsigned, so a value such as 4294967295 is cut
  // to the limit instead of turning into -1. The cut count is the one stored, so it matches the
  // number of offsets filled.
  const int cycle = static_cast<int>(std::min<uint32_t>(s.num_ref_frames_in_pic_order_cnt_cycle, kAvcMaxRefFramesInPocCycle));
  r.num_ref_frames_in_pic_order_cnt_cycle = cycle;
  for (int i = 0; i < cycle; ++i) OffsetForRefFrame(r, i) = s.offset_for_ref_frame[i];
  r.num_ref_frames = static_cast<int32_t>(s.num_ref_frames);
  r.gaps_in_frame_num_value_allowed_flag = s.gaps_in_frame_num_value_allowed_flag;
  // Sizes are in macroblocks of 16 pixels, less one: 119 gives 120 * 16 = 1920 columns. The height
  // counts map units, which span two macroblock rows when frame_mbs_only_flag is 0, so 33 then
  // gives 34 * 2 * 16 = 1088 lines.
  r.pic_width_in_mbs_minus1 = static_cast<int32_t>(s.pic_width_in_mbs_minus1);
  r.pic_height_in_map_units_minus1 = static_cast<int32_t>(s.pic_height_in_map_units_minus1);
  r.frame_mbs_only_flag = s.frame_mbs_only_flag;
  r.mb_adaptive_frame_field_flag = s.mb_adaptive_frame_field_flag;
  r.direct_8x8_inference_flag = s.direct_8x8_inference_flag;
  r.frame_cropping_flag = s.frame_cropping_flag;
  // Crop offsets are in crop units, not pixels. In 4:2:0 frame-only video one vertical unit is two
  // lines, so a bottom offset of 4 takes 1088 lines to 1080.
  r.frame_crop_left_offset = static_cast<int32_t>(s.frame_crop_left_offset);
  r.frame_crop_right_offset = static_cast<int32_t>(s.frame_crop_right_offset);
  r.frame_crop_top_offset = static_cast<int32_t>(s.frame_crop_top_offset);
  r.frame_crop_bottom_offset = static_cast<int32_t>(s.frame_crop_bottom_offset);
  r.vui_parameters_present_flag = s.vui_parameters_present_flag;
  // The block is copied whatever vui_parameters_present_flag says, and so are the two HRD parts
  // inside it. Their present flags decide whether the values count.
  const SPL_H264::H264VuiParameters& v = s.vui;
  AvcVuiRecord& u = r.vui;
  u.aspect_ratio_info_present_flag = v.aspect_ratio_info_present_flag;
  u.aspect_ratio_idc = v.aspect_ratio_idc;
  u.sar_width = v.sar_width;
  u.sar_height = v.sar_height;
  u.overscan_info_present_flag = v.overscan_info_present_flag;
  u.overscan_appropriate_flag = v.overscan_appropriate_flag;
  u.video_signal_type_present_flag = v.video_signal_type_present_flag;
  u.video_format = v.video_format;
  u.video_full_range_flag = v.video_full_range_flag;
  u.colour_description_present_flag = v.colour_description_present_flag;
  u.colour_primaries = v.colour_primaries;
  u.transfer_characteristics = v.transfer_characteristics;
  u.matrix_coefficients = v.matrix_coefficients;
  u.chroma_loc_info_present_flag = v.chroma_loc_info_present_flag;
  u.chroma_sample_loc_type_top_field = static_cast<int32_t>(v.chroma_sample_loc_type_top_field);
  u.chroma_sample_loc_type_bottom_field = static_cast<int32_t>(v.chroma_sample_loc_type_bottom_field);
  u.timing_info_present_flag = v.timing_info_present_flag;
  // H.264 codes this field and time_scale in 32 bits, so values from 2147483648 up read as
  // negative here; converting back to uint32_t restores them.
  u.num_units_in_tick = static_cast<int32_t>(v.num_units_in_tick);
  u.time_scale = static_cast<int32_t>(v.time_scale);
  u.fixed_frame_rate_flag = v.fixed_frame_rate_flag;
  u.nal_hrd_parameters_present_flag = v.nal_hrd_parameters_present_flag;
  FillHrd(v.nal_hrd, u.nal_hrd);
  u.vcl_hrd_parameters_present_flag = v.vcl_hrd_parameters_present_flag;
  FillHrd(v.vcl_hrd, u.vcl_hrd);
  u.low_delay_hrd_flag = v.low_delay_hrd_flag;
  u.pic_struct_present_flag = v.pic_struct_present_flag;
  u.bitstream_restriction_flag = v.bitstream_restriction_flag;
  u.motion_vectors_over_pic_boundaries_flag = v.motion_vectors_over_pic_boundaries_flag;
  u.max_bytes_per_pic_denom = static_cast<int32_t>(v.max_bytes_per_pic_denom);
  u.max_bits_per_mb_denom = static_cast<int32_t>(v.max_bits_per_mb_denom);
  u.log2_max_mv_length_horizontal = static_cast<int32_t>(v.log2_max_mv_length_horizontal);
  u.log2_max_mv_length_vertical = static_cast<int32_t>(v.log2_max_mv_length_vertical);
  u.num_reorder_frames = static_cast<int32_t>(v.num_reorder_frames);
  u.max_dec_frame_buffering = static_cast<int32_t>(v.max_dec_frame_buffering);
  // The fields are filled even when the library finds the set invalid, so check this before using
  // them.
  r.valid = s.IsValid() ? 1 : 0;
}

void FillPpsRecord(const SPL_H264::H264HdrPictParSet& p, AvcPpsRecord& r) {
  std::memset(&r, 0, sizeof r);
  r.pic_parameter_set_id = static_cast<int32_t>(p.pic_parameter_set_id);
  r.seq_parameter_set_id = static_cast<int32_t>(p.seq_parameter_set_id);
  r.entropy_coding_mode_flag = p.entropy_coding_mode_flag;
  r.pic_order_present_flag = p.pic_order_present_flag;
  r.num_slice_groups_minus1 = static_cast<int32_t>(p.num_slice_groups_minus1);
  r.slice_group_map_type = static_cast<int32_t>(p.slice_group_map_type);
  // Eight is the most slice groups H.264 allows; all eight entries are copied, however many the
  // picture uses.
  for (uint32_t i = 0; i < 8; ++i) {
    r.run_length_minus1[i] = static_cast<int32_t>(p.run_length_minus1[i]);
    r.top_left[i] = static_cast<int32_t>(p.top_left[i]);
    r.bottom_right[i] = static_cast<int32_t>(p.bottom_right[i]);
  }
  r.slice_group_change_direction_flag = p.slice_group_change_direction_flag;
  r.slice_group_change_rate_minus1 = static_cast<int32_t>(p.slice_group_change_rate_minus1);
  r.pic_size_in_map_units_minus1 = static_cast<int32_t>(p.pic_size_in_map_units_minus1);
  r.num_ref_idx_l0_active_minus1 = static_cast<int32_t>(p.num_ref_idx_L0_active_minus1);
  r.num_ref_idx_l1_active_minus1 = static_cast<int32_t>(p.num_ref_idx_L1_active_minus1);
  r.weighted_pred_flag = p.weighted_pred_flag;
  r.weighted_bipred_idc = static_cast<int32_t>(p.weighted_bipred_idc);
  // This is an offset from 26, so -4 stands for a starting QP of 22.
  r.pic_init_qp_minus26 = p.pic_init_qp_minus26;
  r.pic_init_qs_minus26 = p.pic_init_qs_minus26;
  r.chroma_qp_index_offset = p.chroma_qp_index_offset;
  r.deblocking_filter_control_present_flag = p.deblocking_filter_control_present_flag;
  r.constrained_intra_pred_flag = p.constrained_intra_pred_flag;
  r.redundant_pic_cnt_present_flag = p.redundant_pic_cnt_present_flag;
  r.transform_8x8_mode_flag = p.transform_8x8_mode_flag;
  r.pic_scaling_matrix_present_flag = p.pic_scaling_matrix_present_flag;
  FillScaling(p.scaling_matrix, r);
  r.second_chroma_qp_index_offset = p.second_chroma_qp_index_offset;
  r.more_data = p.more_rbsp_data_flag;
  r.valid = p.IsValid() ? 1 : 0;
}

namespace {

// Slots past the count are not written, so the record must be zeroed beforehand, as
// FillSliceRecord does. 0 is also a real reordering_of_pic_nums_idc, so a zero does not by itself
// mark an unused slot. Commands beyond the record's limit are dropped.
void FillReordering(const SPL_H264::H264RefPicListReordering& from, int list, AvcReorderingRecord& to) {
  const int count = std::min<int>(from.command_count[list], kAvcReorderingCommands);
  for (int k = 0; k < count; ++k) {
    const auto& command = from.commands[list][k];
    to.reordering_of_pic_nums_idc[k] = command.reordering_of_pic_nums_idc;
    to.abs_diff_pic_num_minus1[k] = static_cast<int32_t>(command.abs_diff_pic_num_minus1);
    to.long_term_pic_num[k] = static_cast<int32_t>(command.long_term_pic_num);
  }
}

}  // namespace

void FillSliceRecord(const SPL_H264::H264HdrSlice& s, AvcSliceRecord& r) {
  std::memset(&r, 0, sizeof r);
  r.first_mb_in_slice = static_cast<int32_t>(s.first_mb_in_slice);
  r.slice_type = s.slice_type;
  r.slice_type_reduced = s.slice_type % 5;
  r.pic_parameter_set_id = static_cast<int32_t>(s.pic_parameter_set_id);
  r.frame_num = static_cast<int32_t>(s.frame_num);
  r.field_pic_flag = s.field_pic_flag;
  r.bottom_field_flag = s.bottom_field_flag;
  r.idr_pic_id = static_cast<int32_t>(s.idr_pic_id);
  r.pic_order_cnt_lsb = static_cast<int32_t>(s.pic_order_cnt_lsb);
  r.delta_pic_order_cnt_bottom = s.delta_pic_order_cnt_bottom;
  r.delta_pic_order_cnt[0] = s.delta_pic_order_cnt[0];
  r.delta_pic_order_cnt[1] = s.delta_pic_order_cnt[1];
  r.redundant_pic_cnt = static_cast<int32_t>(s.redundant_pic_cnt);
  r.direct_spatial_mv_pred_flag = s.direct_spatial_mv_pred_flag;
  r.num_ref_idx_active_override_flag = s.num_ref_idx_active_override_flag;
  r.num_ref_idx_l0_active_minus1 = static_cast<int32_t>(s.num_ref_idx_L0_active_minus1);
  r.num_ref_idx_l1_active_minus1 = static_cast<int32_t>(s.num_ref_idx_L1_active_minus1);
  r.ref_pic_list_reordering_flag_l0 = s.ref_pic_list_reordering.ref_pic_list_reordering_flag_l0;
  FillReordering(s.ref_pic_list_reordering, 0, r.reordering_l0);
  r.ref_pic_list_reordering_flag_l1 = s.ref_pic_list_reordering.ref_pic_list_reordering_flag_l1;
  FillReordering(s.ref_pic_list_reordering, 1, r.reordering_l1);
  r.cabac_init_idc = static_cast<int32_t>(s.cabac_init_idc);
  r.slice_qp_delta = s.slice_qp_delta;
  r.sp_for_switch_flag = s.sp_for_switch_flag;
  r.slice_qs_delta = s.slice_qs_delta;
  r.disable_deblocking_filter_idc = static_cast<int32_t>(s.disable_deblocking_filter_idc);
  // The stream codes half the offset, so -3 becomes -6. This field and the next hold the final
  // offset, not the coded value.
  r.slice_alpha_c0_offset = 2 * s.slice_alpha_c0_offset_div2;
  r.slice_beta_offset = 2 * s.slice_beta_offset_div2;
  r.slice_group_change_cycle = static_cast<int32_t>(s.slice_group_change_cycle);
  // In the stream these two come from the NAL unit header, not the slice header. Type 5 marks an
  // IDR picture, for which idr_pic_id is coded.
  r.nal_ref_idc = s.nal_ref_idc;
  r.nal_unit_type = s.nal_unit_type;
}

}  // namespace avc_records
