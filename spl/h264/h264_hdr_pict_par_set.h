#pragma once
// pic_parameter_set_rbsp() (7.3.2.2), NAL unit type 8.
//
// The end of the unit holds optional fields (the 8x8 transform, scaling
// lists and second_chroma_qp_index_offset) that are told by where the unit
// ends, so the size given must be the unit's own. How many 8x8 scaling
// lists follow depends on the sequence parameter set the picture parameter
// set names; a parse given no sequence parameter set, or one with another
// id, assumes chroma_format_idc 1.

#include <cstdint>
#include <type_traits>

#include "spl/h264/h264_hdr_seq_par_set.h"
#include "spl/h264/h264_nal_header.h"
#include "spl/h264/h264_scaling_matrix.h"
#include "spl/h264/h264_syntax.h"

namespace SPL_H264 {

// The fields of a picture parameter set, kept apart so that a copy of a
// set is one block copy.
struct H264PictParSetFields {
  static constexpr uint32_t kMaxSliceGroups = 8;

  uint32_t pic_parameter_set_id = 0;
  uint32_t seq_parameter_set_id = 0;
  int32_t entropy_coding_mode_flag = 0;
  int32_t pic_order_present_flag = 0;  // bottom_field_pic_order_in_frame_present_flag
  uint32_t num_slice_groups_minus1 = 0;
  uint8_t slice_group_map_type = 0;
  uint32_t run_length_minus1[kMaxSliceGroups] = {};
  uint32_t top_left[kMaxSliceGroups] = {};
  uint32_t bottom_right[kMaxSliceGroups] = {};
  int32_t slice_group_change_direction_flag = 0;
  uint32_t slice_group_change_rate_minus1 = 0;
  uint32_t pic_size_in_map_units_minus1 = 0;
  // (The slice_group_id of each map unit is read, not kept.)
  uint32_t num_ref_idx_L0_active_minus1 = 0;  // num_ref_idx_l0_default_active_minus1
  uint32_t num_ref_idx_L1_active_minus1 = 0;  // num_ref_idx_l1_default_active_minus1
  int32_t weighted_pred_flag = 0;
  uint8_t weighted_bipred_idc = 0;
  int32_t pic_init_qp_minus26 = 0;
  int32_t pic_init_qs_minus26 = 0;
  int32_t chroma_qp_index_offset = 0;
  int32_t deblocking_filter_control_present_flag = 0;
  int32_t constrained_intra_pred_flag = 0;
  int32_t redundant_pic_cnt_present_flag = 0;
  // The optional fields below are present (more_rbsp_data()).
  int32_t more_rbsp_data_flag = 0;
  int32_t transform_8x8_mode_flag = 0;
  int32_t pic_scaling_matrix_present_flag = 0;
  H264ScalingMatrix scaling_matrix;
  int32_t second_chroma_qp_index_offset = 0;  // chroma_qp_index_offset when absent
};

class H264HdrPictParSet final : public H264NalHeader, public H264PictParSetFields {
 public:
  static_assert(std::is_trivially_copyable_v<H264PictParSetFields>);

  void Reset() override { *this = H264HdrPictParSet(); }
  bool Parse(const uint8_t* data, uint32_t size) override { return ParseAfterStartCode(*this, data, size); }
  // With the sequence parameter set it names: the scaling lists of a
  // 4:4:4 sequence and the exact pic_init_qp_minus26 range.
  bool Parse(const uint8_t* data, uint32_t size, const H264HdrSeqParSet* sps) {
    return ParseAfterStartCode(*this, data, size, sps);
  }
  bool ParseNal(const uint8_t* nal, uint32_t size, const H264HdrSeqParSet* sps = nullptr);
  // The seq_parameter_set_id of the unit at nal (from its NAL header byte
  // on), to find the sequence parameter set before the parse; false when it
  // cannot be read.
  static bool PeekSeqParameterSetId(const uint8_t* nal, uint32_t size, uint32_t* id);

  template <class IO>
  void Syntax(IO& io, const H264HdrSeqParSet* sps);
};

template <class IO>
void H264HdrPictParSet::Syntax(IO& io, const H264HdrSeqParSet* given) {
  io.UE(pic_parameter_set_id, "pic_parameter_set_id", 0, 255);
  io.UE(seq_parameter_set_id, "seq_parameter_set_id", 0, 31);
  const H264HdrSeqParSet* sps =
      given && given->IsValid() && given->seq_parameter_set_id == seq_parameter_set_id ? given : nullptr;
  io.Flag(entropy_coding_mode_flag, "entropy_coding_mode_flag");
  io.Flag(pic_order_present_flag, "bottom_field_pic_order_in_frame_present_flag");
  io.UE(num_slice_groups_minus1, "num_slice_groups_minus1", 0, kMaxSliceGroups - 1);
  if (num_slice_groups_minus1 > 0 && io.Ok()) {
    io.UE(slice_group_map_type, "slice_group_map_type", 0, 6);
    if (slice_group_map_type == 0) {
      for (uint32_t i = 0; i <= num_slice_groups_minus1 && i < kMaxSliceGroups && io.Ok(); ++i)
        io.UE(run_length_minus1[i], {"run_length_minus1", static_cast<int32_t>(i)}, 0, 0xFFFFFFFEu);
    } else if (slice_group_map_type == 2) {
      for (uint32_t i = 0; i < num_slice_groups_minus1 && i < kMaxSliceGroups && io.Ok(); ++i) {
        io.UE(top_left[i], {"top_left", static_cast<int32_t>(i)}, 0, 0xFFFFFFFEu);
        io.UE(bottom_right[i], {"bottom_right", static_cast<int32_t>(i)}, 0, 0xFFFFFFFEu);
      }
    } else if (slice_group_map_type >= 3 && slice_group_map_type <= 5) {
      io.Flag(slice_group_change_direction_flag, "slice_group_change_direction_flag");
      io.UE(slice_group_change_rate_minus1, "slice_group_change_rate_minus1", 0, 0xFFFFFFFEu);
    } else if (slice_group_map_type == 6) {
      io.UE(pic_size_in_map_units_minus1, "pic_size_in_map_units_minus1", 0, 0xFFFFFFFEu);
      if (sps) io.Require(uint64_t{pic_size_in_map_units_minus1} + 1 == sps->PicSizeInMapUnits());
      // Ceil(Log2(num_slice_groups_minus1 + 1)) bits each.
      int32_t bits = 0;
      while ((1u << bits) < num_slice_groups_minus1 + 1) ++bits;
      // One map unit per bit of the unit at least: the loop ends with the data.
      for (uint64_t i = 0; i <= pic_size_in_map_units_minus1 && io.Ok(); ++i) {
        uint32_t slice_group_id = 0;
        io.U(bits, slice_group_id, {"slice_group_id", static_cast<int32_t>(i)}, 0, num_slice_groups_minus1);
      }
    }
  }
  // 0..31 (7.4.2.2).
  io.UE(num_ref_idx_L0_active_minus1, "num_ref_idx_l0_default_active_minus1", 0, 31);
  io.UE(num_ref_idx_L1_active_minus1, "num_ref_idx_l1_default_active_minus1", 0, 31);
  io.Flag(weighted_pred_flag, "weighted_pred_flag");
  io.U(2, weighted_bipred_idc, "weighted_bipred_idc", 0, 2);
  // -(26 + QpBdOffsetY)..25; QpBdOffsetY is 6 * bit_depth_luma_minus8, at most 36.
  const int32_t qpBdOffset = 6 * static_cast<int32_t>(sps ? std::min<uint32_t>(sps->bit_depth_luma_minus8, 6) : 6);
  io.SE(pic_init_qp_minus26, "pic_init_qp_minus26", -(26 + qpBdOffset), 25);
  io.SE(pic_init_qs_minus26, "pic_init_qs_minus26", -26, 25);
  io.SE(chroma_qp_index_offset, "chroma_qp_index_offset", -12, 12);
  io.Flag(deblocking_filter_control_present_flag, "deblocking_filter_control_present_flag");
  io.Flag(constrained_intra_pred_flag, "constrained_intra_pred_flag");
  io.Flag(redundant_pic_cnt_present_flag, "redundant_pic_cnt_present_flag");
  if (io.Ok() && io.MoreRbspData(more_rbsp_data_flag)) {
    io.Flag(transform_8x8_mode_flag, "transform_8x8_mode_flag");
    io.Flag(pic_scaling_matrix_present_flag, "pic_scaling_matrix_present_flag");
    if (pic_scaling_matrix_present_flag) {
      const uint32_t chromaFormat = sps ? sps->chroma_format_idc : 1;
      const int32_t lists = 6 + (chromaFormat != 3 ? 2 : 6) * (transform_8x8_mode_flag ? 1 : 0);
      scaling_matrix.Syntax(io, lists, "pic_scaling_list_present_flag");
    }
    io.SE(second_chroma_qp_index_offset, "second_chroma_qp_index_offset", -12, 12);
  } else {
    io.Infer(second_chroma_qp_index_offset, chroma_qp_index_offset);
  }
}

}  // namespace SPL_H264
