/*
 * Holds plain-data records for one decoded H.264 picture, plus small accessors that hide where
 * some arrays are split. AvcPictureInfo is the root: it points to the parameter-set tables, the
 * slice list and the macroblock table, and holds the SEI records inline. A reader goes from a
 * slice's pic_parameter_set_id to a PPS and from that record's seq_parameter_set_id to an SPS,
 * testing valid on each, and consults the available bits before trusting macroblock fields. The
 * records have no constructors or default member values, so whoever creates one must zero it
 * before filling it. The assertions at the end stop the build when a change shifts an asserted
 * field.
 */
#pragma once
// The H.264/AVC decoder's per-picture record, shared by the decoder that
// fills it and the codec views that copy and show it.
//
// The parameter-set, slice, SEI and macroblock records keep the byte offsets
// the views were written against (asserted below); every offset not named is
// reserved and left zero. Where a stream can carry more than those offsets
// leave room for (scaling lists 8..11 of 4:4:4, offset_for_ref_frame beyond
// the eighth, user-data payload bytes, motion vectors), the extra data is
// appended after the fixed part, so nothing the parser accepts is lost and no
// record ever holds an address into the decoder's memory except the three
// table addresses of AvcPictureInfo, which a copy replaces with its own.
//
// Sizes on 64-bit: AvcHrdRecord 412, AvcVuiRecord 952, AvcSpsRecord 4,136,
// AvcPpsRecord 1,236, AvcSliceRecord 21,852, AvcSliceInfo 21,864 (record and
// next pointer), AvcSeiRecord 30,780, AvcPictureInfo 985,016, AvcMbInfo 456.

#include <cstddef>
#include <cstdint>

namespace avc_records {

// ---------------------------------------------------------------- SPS

struct AvcHrdRecord {
  // Entries 0 to cpb_cnt_minus1 of the three arrays below are in use, so 0 still means one entry
  // and 31 fills all 32.
  int32_t cpb_cnt_minus1;
  int32_t bit_rate_scale;
  int32_t cpb_size_scale;
  // The coded value is not a rate by itself: bits per second are (value + 1) << (6 +
  // bit_rate_scale). With 15624 and scale 0 that is 15625 * 64 = 1,000,000.
  int32_t bit_rate_value_minus1[32];
  // The buffer size in bits is (value + 1) << (4 + cpb_size_scale); note the shift base of 4 here
  // against 6 for the bit rate.
  int32_t cpb_size_value_minus1[32];
  int32_t cbr_flag[32];
  int32_t initial_cpb_removal_delay_length_minus1;
  int32_t cpb_removal_delay_length_minus1;
  int32_t dpb_output_delay_length_minus1;
  int32_t time_offset_length;
};

struct AvcVuiRecord {
  int32_t aspect_ratio_info_present_flag;
  int32_t aspect_ratio_idc;
  // These two carry the sample aspect ratio only when aspect_ratio_idc is 255 (Extended_SAR); the
  // other codes select a ratio from the standard's table.
  int32_t sar_width, sar_height;
  int32_t overscan_info_present_flag, overscan_appropriate_flag;
  int32_t video_signal_type_present_flag, video_format, video_full_range_flag;
  int32_t colour_description_present_flag;
  int32_t colour_primaries, transfer_characteristics, matrix_coefficients;
  int32_t chroma_loc_info_present_flag;
  int32_t chroma_sample_loc_type_top_field, chroma_sample_loc_type_bottom_field;
  // A tick lasts num_units_in_tick / time_scale seconds and a frame spans two ticks, so a fixed
  // frame rate is time_scale / (2 * num_units_in_tick): 50 and 1 give 25 frames per second.
  int32_t timing_info_present_flag, num_units_in_tick, time_scale, fixed_frame_rate_flag;
  int32_t nal_hrd_parameters_present_flag;
  // Stored by value even when the flag before it is zero, which keeps the offsets after it
  // constant. Test the flag before reading the contents.
  AvcHrdRecord nal_hrd;
  int32_t vcl_hrd_parameters_present_flag;
  AvcHrdRecord vcl_hrd;
  int32_t low_delay_hrd_flag, pic_struct_present_flag;
  int32_t bitstream_restriction_flag;
  int32_t motion_vectors_over_pic_boundaries_flag, max_bytes_per_pic_denom, max_bits_per_mb_denom;
  int32_t log2_max_mv_length_horizontal, log2_max_mv_length_vertical;
  int32_t num_reorder_frames, max_dec_frame_buffering;
};

// Scaling lists are numbered as in the stream: 0..5 are 4x4, 6..11 are 8x8
// (8..11 only with chroma_format_idc 3).
inline constexpr int kAvcScalingLists = 12;
// Lists below this index live in the fixed arrays, the others in the *_more arrays. The accessors
// and the appended array sizes derive from it, so changing it would also move the asserted
// offsets.
inline constexpr int kAvcScalingListsFixed = 8;  // lists with a fixed place
// This is the largest num_ref_frames_in_pic_order_cnt_cycle the standard allows, so the last
// possible index is 254.
inline constexpr int kAvcMaxRefFramesInPocCycle = 255;
inline constexpr int kAvcRefFrameOffsetsFixed = 8;

// The first 2,620 bytes, up to and including valid, are the fixed layout; new data may go only
// after them. Three arrays are split between the two parts, so read them through
// ScalingListPresent, ScalingListEntry and OffsetForRefFrame rather than by direct indexing.
struct AvcSpsRecord {
  int32_t profile_idc;
  int32_t constraint_set0_flag, constraint_set1_flag, constraint_set2_flag;
  int32_t constraint_set3_flag;
  int32_t level_idc;
  int32_t seq_parameter_set_id;
  int32_t chroma_format_idc;
  int32_t residual_colour_transform_flag;
  int32_t bit_depth_luma_minus8, bit_depth_chroma_minus8;
  int32_t qpprime_y_zero_transform_bypass_flag;
  int32_t seq_scaling_matrix_present_flag;
  int32_t seq_scaling_list_present_flag[kAvcScalingListsFixed];
  // Fills the gap from the end of the eight present flags (52 + 8 * 4 = 84) to the scaling lists
  // at 1104. Its length has to change with anything inserted before it.
  uint8_t reserved84[1020];
  int16_t scaling_list_4x4[6][16];
  int16_t scaling_list_8x8[2][64];  // lists 6 and 7
  // The standard adds 4 to this exponent, so 0 means that frame_num wraps at 16 and 4 means that
  // it wraps at 256.
  int32_t log2_max_frame_num_minus4;
  int32_t pic_order_cnt_type;
  int32_t log2_max_pic_order_cnt_lsb_minus4;
  int32_t delta_pic_order_always_zero_flag;
  int32_t offset_for_non_ref_pic, offset_for_top_to_bottom_field;
  int32_t num_ref_frames_in_pic_order_cnt_cycle;
  // Holds only the first eight offsets of the cycle. num_ref_frames_in_pic_order_cnt_cycle can be
  // larger, so a loop up to that count must use OffsetForRefFrame or it runs into num_ref_frames.
  int32_t offset_for_ref_frame[kAvcRefFrameOffsetsFixed];
  int32_t num_ref_frames;
  int32_t gaps_in_frame_num_value_allowed_flag;
  // Width in luma samples is (value + 1) * 16, so 119 gives 1920. Height counts map units, which
  // are two macroblock rows tall when frame_mbs_only_flag is 0: 67 with the flag set and 33 with
  // it clear both give 68 rows, or 1088 lines.
  int32_t pic_width_in_mbs_minus1, pic_height_in_map_units_minus1;
  int32_t frame_mbs_only_flag;
  int32_t mb_adaptive_frame_field_flag;
  int32_t direct_8x8_inference_flag;
  int32_t frame_cropping_flag;
  // Crop offsets are in crop units, not luma samples. For 4:2:0 with frame_mbs_only_flag 1 a unit
  // is two samples each way, so a bottom offset of 4 removes 8 lines and turns 1088 into 1080.
  int32_t frame_crop_left_offset, frame_crop_right_offset;
  int32_t frame_crop_top_offset, frame_crop_bottom_offset;
  int32_t vui_parameters_present_flag;
  AvcVuiRecord vui;
  // Tells an occupied slot from an empty one. An all-zero record would otherwise look like a real
  // SPS with id 0, since 0 is a legal value for that field.
  int32_t valid;  // non-zero when the decoder holds this SPS
  // Appended: what the fixed part has no room for.
  int32_t seq_scaling_list_present_flag_more[kAvcScalingLists - kAvcScalingListsFixed];  // lists 8..11
  // Indexed from 0 for list 8, so list 11 is row 3.
  int16_t scaling_list_8x8_more[kAvcScalingLists - kAvcScalingListsFixed][64];          // lists 8..11
  // Has 255 - 8 = 247 entries; cycle index i is stored at i - 8.
  int32_t offset_for_ref_frame_more[kAvcMaxRefFramesInPocCycle - kAvcRefFrameOffsetsFixed];  // [8..254]
  // The four bits after constraint_set3_flag as coded (constraint_set4_flag,
  // constraint_set5_flag, reserved_zero_2bits), high bit first.
  int32_t constraint_bits_after_set3;
};

// ---------------------------------------------------------------- PPS

struct AvcPpsRecord {
  // The id also selects the record's slot in AvcPictureInfo::pps, while seq_parameter_set_id below
  // selects the SPS slot this PPS depends on.
  int32_t pic_parameter_set_id;
  int32_t seq_parameter_set_id;
  int32_t entropy_coding_mode_flag;
  int32_t pic_order_present_flag;
  int32_t num_slice_groups_minus1;
  int32_t slice_group_map_type;
  // Which slice-group fields mean anything depends on slice_group_map_type: run lengths belong to
  // type 0, the rectangle corners to type 2, the change direction and rate to types 3 to 5. Eight
  // entries suffice because num_slice_groups_minus1 is at most 7.
  int32_t run_length_minus1[8];
  int32_t top_left[8];
  int32_t bottom_right[8];
  int32_t slice_group_change_direction_flag;
  int32_t slice_group_change_rate_minus1;
  // Coded for map type 6 only. The record keeps this size but has no array for the per-unit slice
  // group ids that follow it in the stream.
  int32_t pic_size_in_map_units_minus1;
  int32_t reserved132;
  int32_t num_ref_idx_l0_active_minus1, num_ref_idx_l1_active_minus1;
  int32_t weighted_pred_flag;
  int32_t weighted_bipred_idc;
  // Both are offsets from 26, so zero means an initial quantiser of 26. A slice then adds its own
  // slice_qp_delta or slice_qs_delta.
  int32_t pic_init_qp_minus26, pic_init_qs_minus26;
  int32_t chroma_qp_index_offset;
  int32_t deblocking_filter_control_present_flag;
  int32_t constrained_intra_pred_flag;
  int32_t redundant_pic_cnt_present_flag;
  int32_t transform_8x8_mode_flag;
  int32_t pic_scaling_matrix_present_flag;
  int32_t pic_scaling_list_present_flag[kAvcScalingListsFixed];
  int16_t scaling_list_4x4[6][16];
  int16_t scaling_list_8x8[2][64];  // lists 6 and 7
  // Keeps second_chroma_qp_index_offset at 696: the two fixed 8x8 lists end at 408 + 256 = 664,
  // and 32 bytes remain.
  uint8_t reserved664[32];
  int32_t second_chroma_qp_index_offset;
  int32_t valid;      // non-zero when the decoder holds this PPS
  // Separates fields that were coded as zero from fields that were absent from the stream:
  // transform_8x8_mode_flag, the scaling matrix fields and second_chroma_qp_index_offset all
  // depend on it.
  int32_t more_data;  // non-zero when the fields after redundant_pic_cnt_present_flag were coded
  // Appended: lists 8..11 of 4:4:4 streams.
  int32_t pic_scaling_list_present_flag_more[kAvcScalingLists - kAvcScalingListsFixed];
  int16_t scaling_list_8x8_more[kAvcScalingLists - kAvcScalingListsFixed][64];
};

// Uniform access to the split arrays: index as in the stream.
inline int32_t& ScalingListPresent(AvcSpsRecord& s, int i) {
  // Returns a reference, so the same call serves to read and to set the flag. The index is not
  // checked and must be 0 to 11; list 9, for example, maps to entry 1 of the appended array.
  return i < kAvcScalingListsFixed ? s.seq_scaling_list_present_flag[i]
                                   : s.seq_scaling_list_present_flag_more[i - kAvcScalingListsFixed];
}
// Same split as for the SPS, with the PPS's own arrays; again i must be 0 to 11.
inline int32_t& ScalingListPresent(AvcPpsRecord& p, int i) {
  return i < kAvcScalingListsFixed ? p.pic_scaling_list_present_flag[i]
                                   : p.pic_scaling_list_present_flag_more[i - kAvcScalingListsFixed];
}
// Entry j of scaling list i (16 entries for i < 6, 64 otherwise).
template <class Record>
int16_t& ScalingListEntry(Record& r, int i, int j) {
  // One template serves both SPS and PPS because their three list arrays have the same names and
  // shapes. Neither index is checked: j must stay below 16 for the 4x4 lists, and i below 12. List
  // 7 goes to row 1 of scaling_list_8x8, list 10 to row 2 of scaling_list_8x8_more.
  if (i < 6) return r.scaling_list_4x4[i][j];
  if (i < kAvcScalingListsFixed) return r.scaling_list_8x8[i - 6][j];
  return r.scaling_list_8x8_more[i - kAvcScalingListsFixed][j];
}
// The index must be 0 to 254 and is not checked. Index 7 is the last in the fixed array, 8 is
// entry 0 of the appended one and 254 is its last, entry 246.
inline int32_t& OffsetForRefFrame(AvcSpsRecord& s, int i) {
  return i < kAvcRefFrameOffsetsFixed ? s.offset_for_ref_frame[i]
                                      : s.offset_for_ref_frame_more[i - kAvcRefFrameOffsetsFixed];
}
// The same for readers of a const record.
inline int32_t ScalingListPresent(const AvcSpsRecord& s, int i) {
  // Dropping const selects the reference-returning overload, which keeps the split in one place;
  // without the cast this function would call itself. Nothing is written, and the result is
  // returned by value, so the caller cannot alter the const record through it.
  return ScalingListPresent(const_cast<AvcSpsRecord&>(s), i);
}
inline int32_t ScalingListPresent(const AvcPpsRecord& p, int i) {
  return ScalingListPresent(const_cast<AvcPpsRecord&>(p), i);
}
// For a const record both templates match, and overload resolution prefers this one as the more
// specialised. A non-const record goes to the reference-returning template above, so callers use
// one name for reading and writing.
template <class Record>
int16_t ScalingListEntry(const Record& r, int i, int j) {
  return ScalingListEntry(const_cast<Record&>(r), i, j);
}
// Takes the same index range as the writable overload, 0 to 254, and forwards to it.
inline int32_t OffsetForRefFrame(const AvcSpsRecord& s, int i) {
  return OffsetForRefFrame(const_cast<AvcSpsRecord&>(s), i);
}

// ---------------------------------------------------------------- slices

inline constexpr int kAvcReorderingCommands = 33;

// Three parallel arrays: entry n of each describes command n of one reference list. The standard
// allows at most 32 commands per list, and the terminating 3 takes one more place, hence 33.
struct AvcReorderingRecord {
  // The value selects the operand: 0 and 1 use abs_diff_pic_num_minus1 (subtract or add), 2 uses
  // long_term_pic_num, and 3 ends the list. A reader should stop at the 3 and also at the array's
  // end.
  int32_t reordering_of_pic_nums_idc[kAvcReorderingCommands];
  int32_t abs_diff_pic_num_minus1[kAvcReorderingCommands];
  int32_t long_term_pic_num[kAvcReorderingCommands];
};

struct AvcSliceRecord {
  int32_t first_mb_in_slice;
  int32_t slice_type_reduced;  // 0 P, 1 B, 2 I, 3 SP, 4 SI
  int32_t pic_parameter_set_id;
  int32_t frame_num;
  int32_t field_pic_flag;
  int32_t bottom_field_flag;
  int32_t idr_pic_id;
  int32_t pic_order_cnt_lsb;
  int32_t delta_pic_order_cnt_bottom;
  int32_t delta_pic_order_cnt[2];
  int32_t redundant_pic_cnt;
  int32_t direct_spatial_mv_pred_flag;
  int32_t num_ref_idx_active_override_flag;
  int32_t num_ref_idx_l0_active_minus1, num_ref_idx_l1_active_minus1;
  // When this is zero the stream carried no commands for the list, so the record that follows has
  // nothing to apply.
  int32_t ref_pic_list_reordering_flag_l0;
  AvcReorderingRecord reordering_l0;
  int32_t ref_pic_list_reordering_flag_l1;
  AvcReorderingRecord reordering_l1;
  // The second reordering record ends at 468 + 396 = 864; these bytes carry the layout on to
  // cabac_init_idc at 3424.
  uint8_t reserved864[2560];
  int32_t cabac_init_idc;
  // The slice's starting quantiser is 26 + pic_init_qp_minus26 + slice_qp_delta; with 2 in the PPS
  // and -4 here it is 24.
  int32_t slice_qp_delta;
  int32_t sp_for_switch_flag;
  int32_t slice_qs_delta;
  int32_t disable_deblocking_filter_idc;
  // Already doubled, so it must not be doubled again when used as the filter offset: a coded -3 is
  // held as -6. The beta offset below follows the same rule.
  int32_t slice_alpha_c0_offset;  // twice slice_alpha_c0_offset_div2
  int32_t slice_beta_offset;      // twice slice_beta_offset_div2
  int32_t slice_group_change_cycle;
  int32_t reserved3456;
  int32_t nal_ref_idc;
  uint8_t reserved3464[18380];
  int32_t nal_unit_type;
  // Values 5 to 9 repeat the types 0 to 4 and add that every slice of the picture has that type,
  // which slice_type_reduced no longer shows.
  int32_t slice_type;  // as coded, 0..9
};

// One slice of the picture; the list ends with a null next.
struct AvcSliceInfo {
  // Keep this member first, so that a slice's header fields have the same offsets from the start
  // of the node as from the start of the record.
  AvcSliceRecord record;
  // Copying a node copies only this address. A copied list has to be relinked node by node, or it
  // still leads into the source's nodes.
  AvcSliceInfo* next;
};

// ---------------------------------------------------------------- SEI

// Every payload kind starts with its present flag.
struct AvcSeiBufferingPeriod {
  // A zero here means that the payload was not in the SEI unit, so the remaining fields carry
  // nothing. The HRD parameters of the SPS named below decide how many entries of the NAL and VCL
  // arrays are used.
  int32_t present;
  int32_t seq_parameter_set_id;
  int32_t nal_initial_cpb_removal_delay[32];
  int32_t nal_initial_cpb_removal_delay_offset[32];
  int32_t vcl_initial_cpb_removal_delay[32];
  int32_t vcl_initial_cpb_removal_delay_offset[32];
};

struct AvcClockTimestamp {
  // The fourteen single-byte fields end at offset 14. The compiler then adds two bytes so that
  // time_offset is aligned at 16, which makes each timestamp 20 bytes.
  uint8_t clock_timestamp_flag, ct_type, nuit_field_based_flag, counting_type;
  uint8_t full_timestamp_flag, discontinuity_flag, cnt_dropped_flag, n_frames;
  uint8_t seconds_flag, seconds_value, minutes_flag, minutes_value;
  uint8_t hours_flag, hours_value;
  int32_t time_offset;
};

struct AvcSeiPicTiming {
  int32_t present;
  int32_t cpb_removal_delay;
  int32_t dpb_output_delay;
  int32_t pic_struct;
  int32_t reserved16[9];
  // One byte wide here, unlike the 32-bit ids in the other records; three bytes of padding follow
  // before clock at 56.
  uint8_t seq_parameter_set_id;  // of the active SPS
  // pic_struct decides how many of the three can be coded: one for a single field or progressive
  // frame, up to three for a repeated field or frame tripling. Check each entry's
  // clock_timestamp_flag before using it.
  AvcClockTimestamp clock[3];
};

struct AvcSeiPanScanRect {
  int32_t present;
  int32_t pan_scan_rect_id;
  int32_t pan_scan_rect_cancel_flag;
  // The first value + 1 entries of rect are used, at most three. When pan_scan_rect_cancel_flag is
  // 1 the payload carries no rectangles.
  int32_t pan_scan_cnt_minus1;
  struct Rect {
    int32_t left_offset, right_offset, top_offset, bottom_offset;
  } rect[3];
  int32_t pan_scan_rect_repetition_period;
};

struct AvcSeiFlagOnly {
  int32_t present;
};

// User-data payload bytes are kept inline in the SEI record (see
// AvcSeiRecord): byte_count is the payload's true size, of which the first
// min(byte_count, kAvcUserDataCapacity) bytes are stored.
inline constexpr int kAvcUserDataCapacity = 4096;

struct AvcSeiUserDataRegistered {
  int32_t present;
  uint8_t itu_t_t35_country_code;
  uint8_t itu_t_t35_country_code_extension_byte;
  // Can exceed what is stored, so it must not serve directly as a copy or loop limit. For a
  // payload of 5,000 bytes, 4,096 are kept and 904 are only counted.
  int32_t byte_count;
  uint32_t reserved12;
};

struct AvcSeiUserDataUnregistered {
  int32_t present;
  uint8_t uuid_iso_iec_11578[16];
  // The stored bytes are in AvcSeiRecord::user_data_unregistered_bytes, under the same capacity
  // limit as the registered payload.
  int32_t byte_count;
  uint32_t reserved24;
};

struct AvcSeiRecoveryPoint {
  int32_t present;
  int32_t recovery_frame_cnt;
  int32_t exact_match_flag;
  int32_t broken_link_flag;
  int32_t changing_slice_group_idc;
};

struct AvcSeiSubSeqInfo {
  int32_t present;
  uint8_t sub_seq_layer_num;
  // Aligned to two bytes, so one padding byte follows sub_seq_layer_num and this field sits at 6,
  // not 5.
  uint16_t sub_seq_id;
  int32_t first_ref_pic_flag;
  int32_t leading_non_ref_pic_flag;
  int32_t last_pic_flag;
  int32_t sub_seq_frame_num_flag;
  int32_t sub_seq_frame_num;
};

inline constexpr int kAvcSubSeqLayers = 256;

struct AvcSeiSubSeqLayerCharacteristics {
  int32_t present;
  // Layers 0 to this value are in use. The field is one byte, so its largest value, 255, just
  // fills the 256 entries of the arrays below.
  uint8_t num_sub_seq_layers_minus1;
  int32_t accurate_statistics_flag[kAvcSubSeqLayers];
  uint16_t average_bit_rate[kAvcSubSeqLayers];
  uint16_t average_frame_rate[kAvcSubSeqLayers];
};

struct AvcSeiSubSeqCharacteristics {
  int32_t present;
  uint8_t sub_seq_layer_num;
  uint16_t sub_seq_id;
  int32_t duration_flag, sub_seq_duration, average_rate_flag, accurate_statistics_flag;
  uint16_t average_bit_rate;
  uint16_t average_frame_rate;
  // Gives the number of used entries in the three arrays below directly, without the minus-one
  // coding used elsewhere; 0 means no references.
  uint8_t num_referenced_subseqs;
  int32_t ref_sub_seq_layer_num[256];
  int32_t ref_sub_seq_id[256];
  uint8_t ref_sub_seq_direction[256];
};

struct AvcSeiRefinementStart {
  int32_t present;
  int32_t progressive_refinement_id;
  int32_t num_refinement_steps_minus1;
};

struct AvcSeiRefinementEnd {
  int32_t present;
  int32_t progressive_refinement_id;
};

struct AvcSeiDeblockingPreference {
  int32_t present;
  int32_t deblocking_display_preference_cancel_flag;
  int32_t display_prior_to_deblocking_preferred_flag;
  int32_t dec_frame_buffering_constraint_flag;
  int32_t deblocking_display_preference_repetition_period;
};

// One SEI NAL unit: a slot for every payload type 0..21.
struct AvcSeiRecord {
  // The members stand in payload-type order and every slot is present in each record, so the order
  // and the reserved sizes are part of the layout. There is one slot per type, so a unit that
  // repeats a payload type has room for only one of them.
  AvcSeiBufferingPeriod buffering_period;                              // 0
  AvcSeiPicTiming pic_timing;                                          // 1
  AvcSeiPanScanRect pan_scan_rect;                                     // 2
  AvcSeiFlagOnly filler_payload;                                       // 3
  AvcSeiUserDataRegistered user_data_registered_itu_t_t35;             // 4
  AvcSeiUserDataUnregistered user_data_unregistered;                   // 5
  AvcSeiRecoveryPoint recovery_point;                                  // 6
  // Only the present flag has a meaning here. The reserved bytes give the slot its size, as in the
  // other unnamed structs of this record.
  struct { int32_t present; uint8_t reserved[16]; } dec_ref_pic_marking_repetition;  // 7
  // 8: the spare pictures themselves are not kept (they would be buffers
  // owned by the decoder), only that the payload was there.
  struct { int32_t present; uint8_t reserved[288]; } spare_pic;
  struct { int32_t present; uint8_t reserved[16]; } scene_info;        // 9
  AvcSeiSubSeqInfo sub_seq_info;                                       // 10
  AvcSeiSubSeqLayerCharacteristics sub_seq_layer_characteristics;      // 11
  AvcSeiSubSeqCharacteristics sub_seq_characteristics;                 // 12
  struct { int32_t present; int32_t reserved; } full_frame_freeze;     // 13
  AvcSeiFlagOnly full_frame_freeze_release;                            // 14
  struct { int32_t present; int32_t reserved; } full_frame_snapshot;   // 15
  AvcSeiRefinementStart progressive_refinement_segment_start;          // 16
  AvcSeiRefinementEnd progressive_refinement_segment_end;              // 17
  struct { int32_t present; uint8_t reserved[20]; } motion_constrained_slice_group_set;  // 18
  struct { int32_t present; uint8_t reserved[16948]; } film_grain_characteristics;       // 19
  AvcSeiDeblockingPreference deblocking_filter_display_preference;     // 20
  struct { int32_t present; uint8_t reserved[24]; } stereo_video_info; // 21
  // Appended: the user-data payload bytes.
  uint8_t user_data_registered_bytes[kAvcUserDataCapacity];
  // Follows the registered buffer, so it starts at 22588 + 4096 = 26684. Use only the first
  // min(byte_count, kAvcUserDataCapacity) bytes.
  uint8_t user_data_unregistered_bytes[kAvcUserDataCapacity];
};

inline constexpr int kAvcSeiSlots = 32;

// ---------------------------------------------------------------- macroblocks

struct AvcMotionVector {
  // Divide by 4 for whole samples: an x of -6 is one and a half samples to the left.
  int16_t x, y;     // quarter samples
  // Signed so that -1 can mark an unused list. Test it before using x and y, or an unused block
  // looks like a zero vector.
  int16_t ref_idx;  // -1 when the block does not use the list
  int16_t reserved;
};

// Fixed up to valid at 196; the vectors after it bring the size to 200 + 32 * 8 = 456 bytes. Which
// groups of fields hold real data is stated once for the picture, in AvcPictureInfo::available.
struct AvcMbInfo {
  int32_t mb_addr;
  int32_t slice_number;
  int32_t kind;       // 0 skipped, 9 intra 4x4, other values other kinds
  // The slice type is (flags & kAvcMbSliceTypeMask) >> 8, so flags of 0x204 mean an intra
  // macroblock in a P slice.
  uint32_t flags;     // AvcMbFlag bits; slice type in bits 8-9
  int32_t reserved16;
  // Two 32-bit words because offset 20 is not a multiple of 8, and a 64-bit member would be moved
  // to 24. Join them as word 0 | (uint64_t(word 1) << 32), widening before the shift.
  uint32_t coded_block_bits[2];  // low word, high word
  int32_t column, row;
  int32_t second_column, second_row;
  uint8_t reserved44[8];
  uint8_t intra16x16_pred_mode;
  int8_t intra_chroma_pred_mode;
  uint8_t qp;
  uint8_t reserved55[33];
  uint32_t reserved88;  // vectors are inline (mv below), never an address
  uint8_t reserved92[12];
  uint8_t partition_mode;
  uint8_t sub_partition_mode[4];
  uint8_t reserved109[19];
  int32_t mb_type;
  int32_t size_bits, mv_bits, coefficient_bits, intra_pred_bits;
  uint8_t reserved148[8];
  // Rows are six entries apart although a macroblock has only four 4x4 blocks per row, so two
  // entries between rows are unused. Row 3, column 3 is 6 * 3 + 3 = 21, the last entry; a stride
  // of 4 would read the wrong blocks.
  int8_t intra4x4_pred_mode[22];  // row r, column c at [6r + c]
  uint8_t reserved178[3];
  uint8_t pred_direction[4];  // 0 none, 1 list 0, 2 list 1, 3 both, 4 direct
  uint8_t reserved185[3];
  int32_t picture_structure;  // 2: bottom field of a field pair
  int32_t chroma_present;
  // Zero marks an entry that holds no macroblock; the table has a place for each position whether
  // or not it was filled.
  int32_t valid;
  // Appended: 16 list-0 then 16 list-1 vectors, raster order of the 4x4 blocks.
  AvcMotionVector mv[32];
};

// The first five values are single bits that can be combined, while the last is a two-bit field to
// be masked and shifted, not tested as a flag.
enum AvcMbFlag : uint32_t {
  kAvcMbField = 0x1,
  kAvcMbBottomOfPair = 0x2,
  kAvcMbIntra = 0x4,
  kAvcMbTransform8x8 = 0x8,
  // Narrows kAvcHasRefIdx for one macroblock: the picture bit says reference indices are supplied
  // in general, and this one excludes the macroblock it is set on. A reader needs to check both.
  kAvcMbRefIdxUnknown = 0x10,   // its blocks' reference indices are not known (kAvcHasRefIdx set)
  kAvcMbSliceTypeMask = 0x300,  // 1 I, 2 P, 3 B, 0 other
};

// ---------------------------------------------------------------- picture

// One bit per field group the decoder could fill; a view shows a cleared
// group as not available instead of a made-up value.
enum AvcAvailable : uint32_t {
  // The bits are independent and describe the whole picture, so test each one with &. For example,
  // 0x60 means that the quantiser and the vectors are supplied but nothing else.
  kAvcHasMbKind = 1u << 0,           // kind, mb_type, skip and intra flags
  kAvcHasFieldFlags = 1u << 1,       // field / bottom-of-pair macroblock flags
  kAvcHasTransform8x8 = 1u << 2,
  kAvcHasCodedBlockBits = 1u << 3,
  kAvcHasIntraModes = 1u << 4,       // 16x16, 4x4 and chroma prediction modes
  kAvcHasQp = 1u << 5,
  kAvcHasVectors = 1u << 6,
  kAvcHasRefIdx = 1u << 7,
  kAvcHasPartitions = 1u << 8,
  kAvcHasSubPartitions = 1u << 9,
  kAvcHasPredDirections = 1u << 10,
  kAvcHasMbBits = 1u << 11,          // size, vector, coefficient and intra-mode bits
  kAvcHasSliceNumbers = 1u << 12,
};

// The slot counts equal the number of ids the standard allows, 0 to 31 for an SPS and 0 to 255 for
// a PPS, so an id serves as the table index with no search.
inline constexpr int kAvcSpsSlots = 32;
inline constexpr int kAvcPpsSlots = 256;

// Nearly a megabyte because of the inline SEI records, so a local instance can exhaust a thread's
// stack. Plain assignment copies the addresses and not what they point to; an independent copy
// needs its own tables behind sps, pps, slices and mbs.
struct AvcPictureInfo {
  AvcSpsRecord* sps;        // kAvcSpsSlots records, by seq_parameter_set_id
  AvcPpsRecord* pps;        // kAvcPpsSlots records, by pic_parameter_set_id
  AvcSliceInfo* slices;     // null when the picture has no slice
  int32_t sei_count;        // records of sei in use, 0 to kAvcSeiSlots (every slot usable)
  // Only entries 0 to sei_count - 1 belong to the picture; those after them are unused.
  AvcSeiRecord sei[kAvcSeiSlots];
  uint32_t available;       // AvcAvailable bits
  // With 68 rows in height_mbs, a field pair has the top field in rows 0 to 33 and the bottom
  // field in rows 34 to 67. Rows next to each other in the table are then not interleaved frame
  // rows.
  int32_t interlace;        // 1: field pair, top field rows in the upper half
  int32_t width_mbs;
  int32_t height_mbs;       // both fields of a field pair
  // Column c of row r is at r * width_mbs + c: in a picture 120 macroblocks wide, row 2, column 5
  // is entry 245.
  AvcMbInfo* mbs;           // width_mbs x height_mbs, row-major
};

// ---------------------------------------------------------------- layout

static_assert(sizeof(AvcHrdRecord) == 412);
// Three scalars precede three arrays of 32 * 4 = 128 bytes each, which gives the steps 12, 140,
// 268 and 396.
static_assert(offsetof(AvcHrdRecord, bit_rate_value_minus1) == 12);
static_assert(offsetof(AvcHrdRecord, cpb_size_value_minus1) == 140);
static_assert(offsetof(AvcHrdRecord, cbr_flag) == 268);
static_assert(offsetof(AvcHrdRecord, initial_cpb_removal_delay_length_minus1) == 396);
static_assert(offsetof(AvcHrdRecord, time_offset_length) == 408);

static_assert(sizeof(AvcVuiRecord) == 952);
static_assert(offsetof(AvcVuiRecord, sar_width) == 8);
static_assert(offsetof(AvcVuiRecord, overscan_info_present_flag) == 16);
static_assert(offsetof(AvcVuiRecord, video_signal_type_present_flag) == 24);
static_assert(offsetof(AvcVuiRecord, colour_description_present_flag) == 36);
static_assert(offsetof(AvcVuiRecord, colour_primaries) == 40);
static_assert(offsetof(AvcVuiRecord, chroma_loc_info_present_flag) == 52);
static_assert(offsetof(AvcVuiRecord, timing_info_present_flag) == 64);
static_assert(offsetof(AvcVuiRecord, fixed_frame_rate_flag) == 76);
static_assert(offsetof(AvcVuiRecord, nal_hrd_parameters_present_flag) == 80);
static_assert(offsetof(AvcVuiRecord, nal_hrd) == 84);
// The first HRD record ends at 84 + 412 = 496, so a change in AvcHrdRecord's size would move
// everything from here on, and the SPS fields after vui as well.
static_assert(offsetof(AvcVuiRecord, vcl_hrd_parameters_present_flag) == 496);
static_assert(offsetof(AvcVuiRecord, vcl_hrd) == 500);
static_assert(offsetof(AvcVuiRecord, low_delay_hrd_flag) == 912);
static_assert(offsetof(AvcVuiRecord, bitstream_restriction_flag) == 920);
static_assert(offsetof(AvcVuiRecord, motion_vectors_over_pic_boundaries_flag) == 924);
static_assert(offsetof(AvcVuiRecord, log2_max_mv_length_horizontal) == 936);
static_assert(offsetof(AvcVuiRecord, num_reorder_frames) == 944);
static_assert(offsetof(AvcVuiRecord, max_dec_frame_buffering) == 948);

static_assert(offsetof(AvcSpsRecord, constraint_set0_flag) == 4);
static_assert(offsetof(AvcSpsRecord, constraint_set2_flag) == 12);
static_assert(offsetof(AvcSpsRecord, level_idc) == 20);
static_assert(offsetof(AvcSpsRecord, seq_parameter_set_id) == 24);
static_assert(offsetof(AvcSpsRecord, chroma_format_idc) == 28);
static_assert(offsetof(AvcSpsRecord, residual_colour_transform_flag) == 32);
static_assert(offsetof(AvcSpsRecord, bit_depth_luma_minus8) == 36);
static_assert(offsetof(AvcSpsRecord, qpprime_y_zero_transform_bypass_flag) == 44);
static_assert(offsetof(AvcSpsRecord, seq_scaling_matrix_present_flag) == 48);
static_assert(offsetof(AvcSpsRecord, seq_scaling_list_present_flag) == 52);
// Six lists of 16 two-byte entries take 192 bytes and two lists of 64 take 256, which leads from
// 1104 through 1296 to 1552.
static_assert(offsetof(AvcSpsRecord, scaling_list_4x4) == 1104);
static_assert(offsetof(AvcSpsRecord, scaling_list_8x8) == 1296);
static_assert(offsetof(AvcSpsRecord, log2_max_frame_num_minus4) == 1552);
static_assert(offsetof(AvcSpsRecord, pic_order_cnt_type) == 1556);
static_assert(offsetof(AvcSpsRecord, log2_max_pic_order_cnt_lsb_minus4) == 1560);
static_assert(offsetof(AvcSpsRecord, delta_pic_order_always_zero_flag) == 1564);
static_assert(offsetof(AvcSpsRecord, offset_for_non_ref_pic) == 1568);
static_assert(offsetof(AvcSpsRecord, offset_for_top_to_bottom_field) == 1572);
static_assert(offsetof(AvcSpsRecord, num_ref_frames_in_pic_order_cnt_cycle) == 1576);
static_assert(offsetof(AvcSpsRecord, offset_for_ref_frame) == 1580);
static_assert(offsetof(AvcSpsRecord, num_ref_frames) == 1612);
static_assert(offsetof(AvcSpsRecord, gaps_in_frame_num_value_allowed_flag) == 1616);
static_assert(offsetof(AvcSpsRecord, pic_width_in_mbs_minus1) == 1620);
static_assert(offsetof(AvcSpsRecord, pic_height_in_map_units_minus1) == 1624);
static_assert(offsetof(AvcSpsRecord, frame_mbs_only_flag) == 1628);
static_assert(offsetof(AvcSpsRecord, mb_adaptive_frame_field_flag) == 1632);
static_assert(offsetof(AvcSpsRecord, direct_8x8_inference_flag) == 1636);
static_assert(offsetof(AvcSpsRecord, frame_cropping_flag) == 1640);
static_assert(offsetof(AvcSpsRecord, frame_crop_left_offset) == 1644);
static_assert(offsetof(AvcSpsRecord, frame_crop_bottom_offset) == 1656);
static_assert(offsetof(AvcSpsRecord, vui_parameters_present_flag) == 1660);
static_assert(offsetof(AvcSpsRecord, vui) == 1664);
// This offset is 1664 + 952, so it also confirms that the embedded VUI record has kept its size.
static_assert(offsetof(AvcSpsRecord, valid) == 2616);
static_assert(offsetof(AvcSpsRecord, seq_scaling_list_present_flag_more) == 2620, "appended after the fixed part");
static_assert(sizeof(AvcSpsRecord) == 4140);

static_assert(offsetof(AvcPpsRecord, seq_parameter_set_id) == 4);
static_assert(offsetof(AvcPpsRecord, entropy_coding_mode_flag) == 8);
static_assert(offsetof(AvcPpsRecord, pic_order_present_flag) == 12);
static_assert(offsetof(AvcPpsRecord, num_slice_groups_minus1) == 16);
static_assert(offsetof(AvcPpsRecord, slice_group_map_type) == 20);
static_assert(offsetof(AvcPpsRecord, run_length_minus1) == 24);
static_assert(offsetof(AvcPpsRecord, top_left) == 56);
static_assert(offsetof(AvcPpsRecord, bottom_right) == 88);
static_assert(offsetof(AvcPpsRecord, slice_group_change_direction_flag) == 120);
static_assert(offsetof(AvcPpsRecord, slice_group_change_rate_minus1) == 124);
static_assert(offsetof(AvcPpsRecord, pic_size_in_map_units_minus1) == 128);
static_assert(offsetof(AvcPpsRecord, num_ref_idx_l0_active_minus1) == 136);
static_assert(offsetof(AvcPpsRecord, num_ref_idx_l1_active_minus1) == 140);
static_assert(offsetof(AvcPpsRecord, weighted_pred_flag) == 144);
static_assert(offsetof(AvcPpsRecord, weighted_bipred_idc) == 148);
static_assert(offsetof(AvcPpsRecord, pic_init_qp_minus26) == 152);
static_assert(offsetof(AvcPpsRecord, pic_init_qs_minus26) == 156);
static_assert(offsetof(AvcPpsRecord, chroma_qp_index_offset) == 160);
static_assert(offsetof(AvcPpsRecord, deblocking_filter_control_present_flag) == 164);
static_assert(offsetof(AvcPpsRecord, constrained_intra_pred_flag) == 168);
static_assert(offsetof(AvcPpsRecord, redundant_pic_cnt_present_flag) == 172);
static_assert(offsetof(AvcPpsRecord, transform_8x8_mode_flag) == 176);
static_assert(offsetof(AvcPpsRecord, pic_scaling_matrix_present_flag) == 180);
static_assert(offsetof(AvcPpsRecord, pic_scaling_list_present_flag) == 184);
static_assert(offsetof(AvcPpsRecord, scaling_list_4x4) == 216);
static_assert(offsetof(AvcPpsRecord, scaling_list_8x8) == 408);
static_assert(offsetof(AvcPpsRecord, second_chroma_qp_index_offset) == 696);
static_assert(offsetof(AvcPpsRecord, valid) == 700);
static_assert(offsetof(AvcPpsRecord, more_data) == 704);
// The appended part is 4 * 4 bytes of flags and 4 * 64 * 2 bytes of lists: 708 + 16 + 512 = 1236.
static_assert(offsetof(AvcPpsRecord, pic_scaling_list_present_flag_more) == 708, "appended after the fixed part");
static_assert(sizeof(AvcPpsRecord) == 1236);

static_assert(offsetof(AvcSliceRecord, pic_parameter_set_id) == 8);
static_assert(offsetof(AvcSliceRecord, frame_num) == 12);
static_assert(offsetof(AvcSliceRecord, field_pic_flag) == 16);
static_assert(offsetof(AvcSliceRecord, bottom_field_flag) == 20);
static_assert(offsetof(AvcSliceRecord, idr_pic_id) == 24);
static_assert(offsetof(AvcSliceRecord, pic_order_cnt_lsb) == 28);
static_assert(offsetof(AvcSliceRecord, delta_pic_order_cnt_bottom) == 32);
static_assert(offsetof(AvcSliceRecord, delta_pic_order_cnt) == 36);
static_assert(offsetof(AvcSliceRecord, redundant_pic_cnt) == 44);
static_assert(offsetof(AvcSliceRecord, direct_spatial_mv_pred_flag) == 48);
static_assert(offsetof(AvcSliceRecord, num_ref_idx_active_override_flag) == 52);
static_assert(offsetof(AvcSliceRecord, num_ref_idx_l0_active_minus1) == 56);
static_assert(offsetof(AvcSliceRecord, num_ref_idx_l1_active_minus1) == 60);
static_assert(offsetof(AvcSliceRecord, ref_pic_list_reordering_flag_l0) == 64);
static_assert(offsetof(AvcSliceRecord, reordering_l0.reordering_of_pic_nums_idc) == 68);
static_assert(offsetof(AvcSliceRecord, reordering_l0.abs_diff_pic_num_minus1) == 200);
static_assert(offsetof(AvcSliceRecord, reordering_l0.long_term_pic_num) == 332);
// One reordering record is 3 * 33 * 4 = 396 bytes, so the first one runs from 68 to 464. Changing
// kAvcReorderingCommands breaks this check.
static_assert(offsetof(AvcSliceRecord, ref_pic_list_reordering_flag_l1) == 464);
static_assert(offsetof(AvcSliceRecord, reordering_l1.reordering_of_pic_nums_idc) == 468);
static_assert(offsetof(AvcSliceRecord, reordering_l1.abs_diff_pic_num_minus1) == 600);
static_assert(offsetof(AvcSliceRecord, reordering_l1.long_term_pic_num) == 732);
static_assert(offsetof(AvcSliceRecord, cabac_init_idc) == 3424);
static_assert(offsetof(AvcSliceRecord, slice_qp_delta) == 3428);
static_assert(offsetof(AvcSliceRecord, sp_for_switch_flag) == 3432);
static_assert(offsetof(AvcSliceRecord, slice_qs_delta) == 3436);
static_assert(offsetof(AvcSliceRecord, disable_deblocking_filter_idc) == 3440);
static_assert(offsetof(AvcSliceRecord, slice_alpha_c0_offset) == 3444);
static_assert(offsetof(AvcSliceRecord, slice_beta_offset) == 3448);
static_assert(offsetof(AvcSliceRecord, slice_group_change_cycle) == 3452);
static_assert(offsetof(AvcSliceRecord, nal_ref_idc) == 3460);
static_assert(offsetof(AvcSliceRecord, nal_unit_type) == 21844);
static_assert(offsetof(AvcSliceRecord, slice_type) == 21848);
static_assert(sizeof(AvcSliceRecord) == 21852);
static_assert(offsetof(AvcSliceInfo, next) >= 21852);
// Holds only with 8-byte pointers: next is aligned up from 21852 to 21856 and ends at 21864. A
// 32-bit build therefore fails here instead of using another layout.
static_assert(sizeof(AvcSliceInfo) == 21864);

static_assert(sizeof(AvcClockTimestamp) == 20);
static_assert(offsetof(AvcClockTimestamp, hours_value) == 13);
static_assert(offsetof(AvcClockTimestamp, time_offset) == 16);
static_assert(offsetof(AvcSeiPicTiming, pic_struct) == 12);
// The nine reserved words run from 16 to 52, and the padding after this byte brings clock to 56.
static_assert(offsetof(AvcSeiPicTiming, seq_parameter_set_id) == 52);
static_assert(offsetof(AvcSeiPicTiming, clock) == 56);
static_assert(offsetof(AvcSeiPanScanRect, rect) == 16);
static_assert(offsetof(AvcSeiPanScanRect, pan_scan_rect_repetition_period) == 64);
static_assert(offsetof(AvcSeiUserDataRegistered, itu_t_t35_country_code_extension_byte) == 5);
static_assert(offsetof(AvcSeiUserDataRegistered, byte_count) == 8);
static_assert(offsetof(AvcSeiUserDataUnregistered, byte_count) == 20);
static_assert(offsetof(AvcSeiSubSeqInfo, sub_seq_id) == 6);
static_assert(offsetof(AvcSeiSubSeqInfo, sub_seq_frame_num) == 24);
static_assert(offsetof(AvcSeiSubSeqLayerCharacteristics, accurate_statistics_flag) == 8);
static_assert(offsetof(AvcSeiSubSeqLayerCharacteristics, average_bit_rate) == 1032);
static_assert(offsetof(AvcSeiSubSeqLayerCharacteristics, average_frame_rate) == 1544);
static_assert(offsetof(AvcSeiSubSeqCharacteristics, average_bit_rate) == 24);
static_assert(offsetof(AvcSeiSubSeqCharacteristics, num_referenced_subseqs) == 28);
static_assert(offsetof(AvcSeiSubSeqCharacteristics, ref_sub_seq_layer_num) == 32);
static_assert(offsetof(AvcSeiSubSeqCharacteristics, ref_sub_seq_id) == 1056);
static_assert(offsetof(AvcSeiSubSeqCharacteristics, ref_sub_seq_direction) == 2080);

// Each offset in this group is the previous one plus the size of the payload struct before it, so
// the first assertion that fails points to the slot just ahead of it.
static_assert(offsetof(AvcSeiRecord, pic_timing) == 520);
static_assert(offsetof(AvcSeiRecord, pan_scan_rect) == 636);
static_assert(offsetof(AvcSeiRecord, filler_payload) == 704);
static_assert(offsetof(AvcSeiRecord, user_data_registered_itu_t_t35) == 708);
static_assert(offsetof(AvcSeiRecord, user_data_unregistered) == 724);
static_assert(offsetof(AvcSeiRecord, recovery_point) == 752);
static_assert(offsetof(AvcSeiRecord, dec_ref_pic_marking_repetition) == 772);
static_assert(offsetof(AvcSeiRecord, spare_pic) == 792);
static_assert(offsetof(AvcSeiRecord, scene_info) == 1084);
static_assert(offsetof(AvcSeiRecord, sub_seq_info) == 1104);
static_assert(offsetof(AvcSeiRecord, sub_seq_layer_characteristics) == 1132);
static_assert(offsetof(AvcSeiRecord, sub_seq_characteristics) == 3188);
static_assert(offsetof(AvcSeiRecord, full_frame_freeze) == 5524);
static_assert(offsetof(AvcSeiRecord, full_frame_freeze_release) == 5532);
static_assert(offsetof(AvcSeiRecord, full_frame_snapshot) == 5536);
static_assert(offsetof(AvcSeiRecord, progressive_refinement_segment_start) == 5544);
static_assert(offsetof(AvcSeiRecord, progressive_refinement_segment_end) == 5556);
static_assert(offsetof(AvcSeiRecord, motion_constrained_slice_group_set) == 5564);
static_assert(offsetof(AvcSeiRecord, film_grain_characteristics) == 5588);
static_assert(offsetof(AvcSeiRecord, deblocking_filter_display_preference) == 22540);
static_assert(offsetof(AvcSeiRecord, stereo_video_info) == 22560);
static_assert(offsetof(AvcSeiRecord, user_data_registered_bytes) == 22588, "appended after the fixed part");
// Written in terms of the capacity, so a new capacity passes here, but the literal size of
// AvcPictureInfo below has to be updated with it.
static_assert(sizeof(AvcSeiRecord) == 22588 + 2 * kAvcUserDataCapacity);

static_assert(sizeof(AvcMotionVector) == 8);
static_assert(offsetof(AvcMbInfo, slice_number) == 4);
static_assert(offsetof(AvcMbInfo, kind) == 8);
static_assert(offsetof(AvcMbInfo, flags) == 12);
// Confirms that the pair of words stays at 20, directly after reserved16, with no alignment gap.
static_assert(offsetof(AvcMbInfo, coded_block_bits) == 20);
static_assert(offsetof(AvcMbInfo, column) == 28);
static_assert(offsetof(AvcMbInfo, row) == 32);
static_assert(offsetof(AvcMbInfo, second_column) == 36);
static_assert(offsetof(AvcMbInfo, intra16x16_pred_mode) == 52);
static_assert(offsetof(AvcMbInfo, intra_chroma_pred_mode) == 53);
static_assert(offsetof(AvcMbInfo, qp) == 54);
static_assert(offsetof(AvcMbInfo, reserved88) == 88);
static_assert(offsetof(AvcMbInfo, partition_mode) == 104);
static_assert(offsetof(AvcMbInfo, sub_partition_mode) == 105);
static_assert(offsetof(AvcMbInfo, mb_type) == 128);
static_assert(offsetof(AvcMbInfo, size_bits) == 132);
static_assert(offsetof(AvcMbInfo, mv_bits) == 136);
static_assert(offsetof(AvcMbInfo, coefficient_bits) == 140);
static_assert(offsetof(AvcMbInfo, intra_pred_bits) == 144);
static_assert(offsetof(AvcMbInfo, intra4x4_pred_mode) == 156);
// The 22 mode entries end at 156 + 22 = 178, and the three reserved bytes lead to 181. The four
// directions and three more bytes then reach the aligned 188.
static_assert(offsetof(AvcMbInfo, pred_direction) == 181);
static_assert(offsetof(AvcMbInfo, picture_structure) == 188);
static_assert(offsetof(AvcMbInfo, chroma_present) == 192);
static_assert(offsetof(AvcMbInfo, valid) == 196);
static_assert(offsetof(AvcMbInfo, mv) == 200, "appended after the fixed part");
static_assert(sizeof(AvcMbInfo) == 456);

// The picture record keeps the order of its fields; its three table
// addresses and the macroblock address are full-width pointers.
static_assert(offsetof(AvcPictureInfo, sei) == offsetof(AvcPictureInfo, sei_count) + 4);
// The SEI records contain nothing wider than 32 bits, so the array starts right after sei_count
// and available follows it without padding.
static_assert(offsetof(AvcPictureInfo, available) == offsetof(AvcPictureInfo, sei) + sizeof(AvcSeiRecord) * kAvcSeiSlots);
static_assert(offsetof(AvcPictureInfo, interlace) == offsetof(AvcPictureInfo, available) + 4);
static_assert(offsetof(AvcPictureInfo, width_mbs) == offsetof(AvcPictureInfo, available) + 8);
static_assert(offsetof(AvcPictureInfo, height_mbs) == offsetof(AvcPictureInfo, available) + 12);
// The scalars end at 985004; four padding bytes align mbs at 985008, and its eight bytes complete
// the total. This is also valid only for 64-bit pointers.
static_assert(sizeof(AvcPictureInfo) == 985016);

}  // namespace avc_records
