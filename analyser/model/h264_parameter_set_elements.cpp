// The descriptions of H.264 sequence and picture parameter sets.

#include <fmt/printf.h>

#include <algorithm>
#include <string>

#include "analyser/model/element_kind.h"
#include "analyser/model/field_line.h"
#include "analyser/model/h264_elements.h"

using namespace SPL_H264;

namespace {

using namespace video_indent;

constexpr COLORREF kSpsColour = element_colour::kH264Sps;
// A COLORREF stores its bytes as 0x00BBGGRR, so 0x4614D2 is red 0xD2, green 0x14 and blue 0x46,
// not the RRGGBB order of web colours.
constexpr COLORREF kSubHeadingColour = 0x4614D2;  // vui_parameters(), hrd_parameters()
constexpr COLORREF kVuiColour = 0x46A078;
constexpr COLORREF kMatrixColour = 0x648C6E;      // matrix_coefficients alone
constexpr COLORREF kHrdColour = 0x788264;
constexpr COLORREF kPpsColour = element_colour::kH264Pps;

// "2 -1 4 ": every offset of the cycle the set holds, each followed by a blank.
std::string OffsetsForRefFrames(const H264HdrSeqParSet& h) {
  // The count comes from the stream while the array has a fixed size, so it is clamped to keep the
  // loop inside offset_for_ref_frame. Describe prints the unclamped count on the line before, so
  // the two can disagree when the stream's count is too large.
  const uint32_t count = std::min(h.num_ref_frames_in_pic_order_cnt_cycle, H264HdrSeqParSet::kMaxRefFramesInPocCycle);
  std::string list;
  // A count of 0 leaves the list empty, and the line then shows its label alone.
  for (uint32_t i = 0; i < count; ++i) list += fmt::sprintf("%d ", h.offset_for_ref_frame[i]);
  return list;
}

// Prints the VUI in the order the stream carries it. Each present flag is always shown, and the
// values that depend on it follow one level deeper only when it is set, since the stream does not
// carry them otherwise. Describe calls this only for an open element whose
// vui_parameters_present_flag is set; neither is checked again here.
void DescribeVui(const H264VuiParameters& v, CTextBlock& block) {
  const COLORREF c = kVuiColour;
  FieldLine(block, kSubHeadingColour, kFieldIndent, "vui_parameters():");
  FieldLine(block, c, kLevel1, "aspect_ratio_info_present_flag = %d", v.aspect_ratio_info_present_flag);
  if (v.aspect_ratio_info_present_flag) {
    FieldLine(block, c, kLevel2, "aspect_ratio_idc = %d", v.aspect_ratio_idc);
    // The other codes stand for a ratio fixed by the standard or for none at all, so a width and
    // height are coded only with this one.
    if (v.aspect_ratio_idc == kExtendedSar) {
      FieldLine(block, c, kLevel3, "sar_width = %d", v.sar_width);
      FieldLine(block, c, kLevel3, "sar_height = %d", v.sar_height);
    }
  }
  FieldLine(block, c, kLevel1, "overscan_info_present_flag = %d", v.overscan_info_present_flag);
  if (v.overscan_info_present_flag)
    FieldLine(block, c, kLevel2, "overscan_appropriate_flag = %d", v.overscan_appropriate_flag);
  FieldLine(block, c, kLevel1, "video_signal_type_present_flag = %d", v.video_signal_type_present_flag);
  if (v.video_signal_type_present_flag) {
    FieldLine(block, c, kLevel2, "video_format = %d", v.video_format);
    FieldLine(block, c, kLevel2, "video_full_range_flag = %d", v.video_full_range_flag);
    FieldLine(block, c, kLevel2, "colour_description_present_flag = %d", v.colour_description_present_flag);
    // A flag nested within a flag: the three colour codes need both video_signal_type_present_flag
    // and this one, hence the third level.
    if (v.colour_description_present_flag) {
      FieldLine(block, c, kLevel3, "colour_primaries = %d", v.colour_primaries);
      FieldLine(block, c, kLevel3, "transfer_characteristics = %d", v.transfer_characteristics);
      FieldLine(block, kMatrixColour, kLevel3, "matrix_coefficients = %d", v.matrix_coefficients);
    }
  }
  FieldLine(block, c, kLevel1, "chroma_loc_info_present_flag = %d", v.chroma_loc_info_present_flag);
  if (v.chroma_loc_info_present_flag) {
    FieldLine(block, c, kLevel2, "chroma_sample_loc_type_top_field = %d", v.chroma_sample_loc_type_top_field);
    FieldLine(block, c, kLevel2, "chroma_sample_loc_type_bottom_field = %d", v.chroma_sample_loc_type_bottom_field);
  }
  FieldLine(block, c, kLevel1, "timing_info_present_flag = %d", v.timing_info_present_flag);
  if (v.timing_info_present_flag) {
    FieldLine(block, c, kLevel2, "num_units_in_tick = %d", v.num_units_in_tick);
    FieldLine(block, c, kLevel2, "time_scale = %d", v.time_scale);
    FieldLine(block, c, kLevel2, "fixed_frame_rate_flag = %d", v.fixed_frame_rate_flag);
  }
  FieldLine(block, c, kLevel1, "nal_hrd_parameters_present_flag = %d", v.nal_hrd_parameters_present_flag);
  // The NAL and VCL records are printed by the same function under the same heading, so the flag
  // line just before each is what tells a reader which one it is. Keep each flag and its record
  // together.
  if (v.nal_hrd_parameters_present_flag) CH264HdrSeqParSetElement::DescribeHrd(v.nal_hrd, block);
  FieldLine(block, c, kLevel1, "vcl_hrd_parameters_present_flag = %d", v.vcl_hrd_parameters_present_flag);
  if (v.vcl_hrd_parameters_present_flag) CH264HdrSeqParSetElement::DescribeHrd(v.vcl_hrd, block);
  // The stream carries this flag once, after both records, if either is present. With NAL = 0 and
  // VCL = 1 it is still shown, below the VCL record; with both 0 it is left out.
  if (v.nal_hrd_parameters_present_flag || v.vcl_hrd_parameters_present_flag)
    FieldLine(block, c, kLevel1, "low_delay_hrd_flag = %d", v.low_delay_hrd_flag);
  FieldLine(block, c, kLevel1, "pic_struct_present_flag  = %d", v.pic_struct_present_flag);
  FieldLine(block, c, kLevel1, "bitstream_restriction_flag = %d", v.bitstream_restriction_flag);
  // The restriction values are the last group of the VUI, so returning here skips nothing else. A
  // line added below this one would appear only when bitstream_restriction_flag is set.
  if (!v.bitstream_restriction_flag) return;
  FieldLine(block, c, kLevel2, "motion_vectors_over_pic_boundaries_flag = %d", v.motion_vectors_over_pic_boundaries_flag);
  FieldLine(block, c, kLevel2, "max_bytes_per_pic_denom = %d", v.max_bytes_per_pic_denom);
  FieldLine(block, c, kLevel2, "max_bits_per_mb_denom = %d", v.max_bits_per_mb_denom);
  FieldLine(block, c, kLevel2, "log2_max_mv_length_horizontal = %d", v.log2_max_mv_length_horizontal);
  FieldLine(block, c, kLevel2, "log2_max_mv_length_vertical = %d", v.log2_max_mv_length_vertical);
  FieldLine(block, c, kLevel2, "num_reorder_frames = %d", v.num_reorder_frames);
  FieldLine(block, c, kLevel2, "max_dec_frame_buffering = %d", v.max_dec_frame_buffering);
}

}  // namespace

// The pointer is moved in, so the element takes over the caller's share of the snapshot without
// copying the set. Describe dereferences it unchecked, which is why it must not be null.
CH264HdrSeqParSetElement::CH264HdrSeqParSetElement(int64_t position, H264SeqParSetSnapshot sps)
    : CSyntaxElement(position), header(std::move(sps)) {
  SetKind(kKindH264SeqParSet);
}

// Needs no element, so DescribeVui can call it from outside the class, once for each record
// present. It tests neither the present flag nor whether an element is open: the caller does both
// first.
void CH264HdrSeqParSetElement::DescribeHrd(const H264HrdParameters& hrd, CTextBlock& block) {
  const COLORREF c = kHrdColour;
  FieldLine(block, kSubHeadingColour, kLevel1, "hrd_parameters():");
  // This is the count as coded, one less than the number of entries: 0 means one entry. The loop
  // below goes by CpbCount() instead.
  FieldLine(block, c, kLevel2, "cpb_cnt_minus1 = %d", hrd.cpb_cnt_minus1);
  FieldLine(block, c, kLevel2, "bit_rate_scale = %d", hrd.bit_rate_scale);
  FieldLine(block, c, kLevel2, "cpb_size_scale = %d", hrd.cpb_size_scale);
  // The record keeps as many entries as a valid count allows.
  for (uint32_t i = 0; i < hrd.CpbCount(); ++i) {
    const auto n = static_cast<int32_t>(i);
    // Three runs make up one line per entry. Only the first is given an indent; the others pass 0
    // so that they carry on where the text before them ends, as in "bit_rate_value_minus1[0] =
    // 999,  cpb_size_value_minus1[0] = 1999,  cbr_flag[0] = 1".
    CTextLine line(CTextRun(fmt::sprintf("bit_rate_value_minus1[%d] = %d,  ", n, InFull(hrd.bit_rate_value_minus1[i])),
                            c, kLevel2));
    line.AddRun(CTextRun(fmt::sprintf("cpb_size_value_minus1[%d] = %d,  ", n, InFull(hrd.cpb_size_value_minus1[i])), c, 0));
    line.AddRun(CTextRun(fmt::sprintf("cbr_flag[%d] = %d", n, hrd.cbr_flag[i]), c, 0));
    block.AddLine(line);
  }
  FieldLine(block, c, kLevel2, "initial_cpb_removal_delay_length_minus1 = %d", hrd.initial_cpb_removal_delay_length_minus1);
  FieldLine(block, c, kLevel2, "cpb_removal_delay_length_minus1 = %d", hrd.cpb_removal_delay_length_minus1);
  FieldLine(block, c, kLevel2, "dpb_output_delay_length_minus1 = %d", hrd.dpb_output_delay_length_minus1);
  FieldLine(block, c, kLevel2, "time_offset_length = %d", hrd.time_offset_length);
}

// A closed element gives two lines, the title and the profile. An open one goes on through the
// whole set in stream order, with dependent fields indented below the field that decides whether
// they exist.
void CH264HdrSeqParSetElement::Describe(CTextBlock& block) const {
  const H264HdrSeqParSet& h = *header;
  const COLORREF c = kSpsColour;
  block.AddLine(TitleLine(Position(), "H264 Sequence Parameter Set", c));
  FieldLine(block, c, kFieldIndent, "profile_idc = %d (%s)", h.profile_idc, ProfileName(h.profile_idc));
  // Whatever a closed element must show has to be added above this line.
  if (!IsOpen()) return;
  FieldLine(block, c, kFieldIndent, "constraint_set0_flag = %d", h.constraint_set0_flag);
  FieldLine(block, c, kFieldIndent, "constraint_set1_flag = %d", h.constraint_set1_flag);
  FieldLine(block, c, kFieldIndent, "constraint_set2_flag = %d", h.constraint_set2_flag);
  FieldLine(block, c, kFieldIndent, "constraint_set3_flag = %d", h.constraint_set3_flag);
  FieldLine(block, c, kFieldIndent, "reserved_zero_4bits = %d", h.reserved_zero_4bits);
  FieldLine(block, c, kFieldIndent, "level_idc = %d", h.level_idc);
  FieldLine(block, c, kFieldIndent, "seq_parameter_set_id = %d", h.seq_parameter_set_id);
  // Every profile that carries these fields shows them (High 4:4:4
  // Predictive and the later ones too), not only the first High profiles.
  if (HasChromaFormatFields(h.profile_idc)) {
    FieldLine(block, c, kLevel1, "chroma_format_idc = %d", h.chroma_format_idc);
    // This flag is coded only for 4:4:4 video, which is what a chroma_format_idc of 3 means.
    if (h.chroma_format_idc == 3) FieldLine(block, c, kLevel2, "residue_transform_flag = %d", h.residue_transform_flag);
    FieldLine(block, c, kLevel1, "bit_depth_luma_minus8 = %d", h.bit_depth_luma_minus8);
    FieldLine(block, c, kLevel1, "bit_depth_chroma_minus8 = %d", h.bit_depth_chroma_minus8);
    FieldLine(block, c, kLevel1, "lossless_qpprime_flag = %d", h.lossless_qpprime_flag);
    // Only the flag is shown; the scaling lists themselves are not printed.
    FieldLine(block, c, kLevel1, "seq_scaling_matrix_present_flag = %d", h.seq_scaling_matrix_present_flag);
  }
  // Slices code frame_num in this value plus 4 bits: 0 gives 4 bits, so frame_num wraps after 15,
  // and the largest valid value, 12, gives the 16 bits that CH264SliceFields allows for.
  FieldLine(block, c, kFieldIndent, "log2_max_frame_num_minus4 = %d", h.log2_max_frame_num_minus4);
  FieldLine(block, c, kFieldIndent, "pic_order_cnt_type = %d", h.pic_order_cnt_type);
  // Types 0 and 1 each bring fields of their own. Type 2 has none, so it matches neither branch
  // and only the type line is shown.
  if (h.pic_order_cnt_type == 0) {
    FieldLine(block, c, kLevel1, "log2_max_pic_order_cnt_lsb_minus4 = %d", h.log2_max_pic_order_cnt_lsb_minus4);
  } else if (h.pic_order_cnt_type == 1) {
    FieldLine(block, c, kLevel1, "delta_pic_order_always_zero_flag = %d", h.delta_pic_order_always_zero_flag);
    FieldLine(block, c, kLevel1, "offset_for_non_ref_pic = %d", h.offset_for_non_ref_pic);
    FieldLine(block, c, kLevel1, "offset_for_top_to_bottom_field = %d", h.offset_for_top_to_bottom_field);
    FieldLine(block, c, kLevel1, "num_ref_frames_in_pic_order_cnt_cycle = %d", h.num_ref_frames_in_pic_order_cnt_cycle);
    FieldLine(block, c, kLevel1, "offset_for_ref_frame: %s", OffsetsForRefFrames(h));
  }
  FieldLine(block, c, kFieldIndent, "num_ref_frames = %d", h.num_ref_frames);
  FieldLine(block, c, kFieldIndent, "gaps_in_frame_num_value_allowed_flag = %d", h.gaps_in_frame_num_value_allowed_flag);
  // The number in brackets is the width in luma samples before cropping: 119 gives (119 + 1) * 16
  // = 1920. Widening to 64 bits before the addition keeps a field of 4294967295 from wrapping to
  // 0.
  FieldLine(block, c, kFieldIndent, "pic_width_in_mbs_minus1 = %d (%d)", h.pic_width_in_mbs_minus1,
            (int64_t{h.pic_width_in_mbs_minus1} + 1) * 16);
  // Map units, whatever the field coding.
  FieldLine(block, c, kFieldIndent, "pic_height_in_map_units_minus1 = %d (%d)", h.pic_height_in_map_units_minus1,
            (int64_t{h.pic_height_in_map_units_minus1} + 1) * 16);
  // When this flag is 0, a map unit spans two macroblock rows of a frame, so the bracketed height
  // above is half that of the frame: 33 shows as 544 where the coded frame has 1088 lines.
  FieldLine(block, c, kFieldIndent, "frame_mbs_only_flag = %d", h.frame_mbs_only_flag);
  if (!h.frame_mbs_only_flag)
    FieldLine(block, c, kLevel1, "mb_adaptive_frame_field_flag = %d", h.mb_adaptive_frame_field_flag);
  FieldLine(block, c, kFieldIndent, "direct_8x8_inference_flag = %d", h.direct_8x8_inference_flag);
  FieldLine(block, c, kFieldIndent, "frame_cropping_flag = %d", h.frame_cropping_flag);
  // The offsets are shown as coded, in crop units rather than samples. For 4:2:0 video with
  // frame_mbs_only_flag = 1 a vertical unit is two lines, so a bottom offset of 4 cuts 8 lines and
  // turns 1088 into 1080.
  if (h.frame_cropping_flag) {
    FieldLine(block, c, kLevel1, "frame_crop_left_offset = %d", h.frame_crop_left_offset);
    FieldLine(block, c, kLevel1, "frame_crop_right_offset = %d", h.frame_crop_right_offset);
    FieldLine(block, c, kLevel1, "frame_crop_top_offset = %d", h.frame_crop_top_offset);
    FieldLine(block, c, kLevel1, "frame_crop_bottom_offset = %d", h.frame_crop_bottom_offset);
  }
  FieldLine(block, c, kFieldIndent, "vui_parameters_present_flag = %d", h.vui_parameters_present_flag);
  if (h.vui_parameters_present_flag) DescribeVui(h.vui, block);
}

// Takes over the caller's share of the snapshot, as the sequence parameter set element does, with
// the same need for a pointer that is not null.
CH264HdrPictParSetElement::CH264HdrPictParSetElement(int64_t position, H264PictParSetSnapshot pps)
    : CSyntaxElement(position), header(std::move(pps)) {
  SetKind(kKindH264PictParSet);
}

// A closed element shows the title and the set's own id, the number by which slices name it; the
// rest waits until the element is open.
void CH264HdrPictParSetElement::Describe(CTextBlock& block) const {
  const H264HdrPictParSet& h = *header;
  const COLORREF c = kPpsColour;
  block.AddLine(TitleLine(Position(), "H264 Picture Parameter Set", c));
  FieldLine(block, c, kFieldIndent, "pic_parameter_set_id = %d", h.pic_parameter_set_id);
  if (!IsOpen()) return;
  // Only the id is known here, as this element holds no sequence parameter set. The pairing of the
  // two sets is kept per slice, in H264SliceContext.
  FieldLine(block, c, kFieldIndent, "seq_parameter_set_id = %d", h.seq_parameter_set_id);
  FieldLine(block, c, kFieldIndent, "entropy_coding_mode_flag = %d", h.entropy_coding_mode_flag);
  FieldLine(block, c, kFieldIndent, "pic_order_present_flag = %d", h.pic_order_present_flag);
  FieldLine(block, c, kFieldIndent, "num_slice_groups_minus1 = %d", h.num_slice_groups_minus1);
  // With a single slice group (value 0) the stream has no map, so no map type is shown.
  if (h.num_slice_groups_minus1 > 0) {
    FieldLine(block, c, kLevel1, "slice_group_map_type = %d", h.slice_group_map_type);
    // Types 3 to 5 are the maps that change from picture to picture, and they share these two
    // fields. Types 0 to 2 match neither branch and show the type alone.
    if (h.slice_group_map_type >= 3 && h.slice_group_map_type <= 5) {
      FieldLine(block, c, kLevel2, "slice_group_change_direction_flag = %d", h.slice_group_change_direction_flag);
      FieldLine(block, c, kLevel2, "slice_group_change_rate_minus1 = %d", h.slice_group_change_rate_minus1);
    } else if (h.slice_group_map_type == 6) {
      // Only the size of the explicit map is shown, not the group given to each map unit.
      FieldLine(block, c, kLevel2, "pic_size_in_map_units_minus1 = %d", h.pic_size_in_map_units_minus1);
    }
  }
  // These two are defaults: a slice with num_ref_idx_active_override_flag set brings its own
  // counts.
  FieldLine(block, c, kFieldIndent, "num_ref_idx_L0_active_minus1 = %d", h.num_ref_idx_L0_active_minus1);
  FieldLine(block, c, kFieldIndent, "num_ref_idx_L1_active_minus1 = %d", h.num_ref_idx_L1_active_minus1);
  FieldLine(block, c, kFieldIndent, "weighted_pred_flag = %d", h.weighted_pred_flag);
  FieldLine(block, c, kFieldIndent, "weighted_bipred_idc = %d", h.weighted_bipred_idc);
  // Shown as coded, relative to 26 and possibly negative: -4 means a starting QP of 22, to which
  // each slice adds its slice_qp_delta.
  FieldLine(block, c, kFieldIndent, "pic_init_qp_minus26 = %d", h.pic_init_qp_minus26);
  FieldLine(block, c, kFieldIndent, "pic_init_qs_minus26 = %d", h.pic_init_qs_minus26);
  FieldLine(block, c, kFieldIndent, "chroma_qp_index_offset = %d", h.chroma_qp_index_offset);
  // Tells whether slice headers carry the deblocking fields, such as
  // disable_deblocking_filter_idc, at all.
  FieldLine(block, c, kFieldIndent, "deblocking_filter_control_present_flag = %d",
            h.deblocking_filter_control_present_flag);
  FieldLine(block, c, kFieldIndent, "constrained_intra_pred_flag = %d", h.constrained_intra_pred_flag);
  FieldLine(block, c, kFieldIndent, "redundant_pic_cnt_present_flag = %d", h.redundant_pic_cnt_present_flag);
}
