// H.264 elements: their exact texts, colours and indents, closed and open,
// from the committed streams and from headers built to show the rarer
// branches; values beyond every table; slices described with the parameter
// sets they were read with; pictures numbered as FFmpeg decodes them, also
// in transport streams; the same descriptions from program and transport
// streams as from the bare stream.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "analyser/model/element_kind.h"
#include "analyser/model/h264_elements.h"
#include "analyser/model/tests/golden_text.h"
#include "analyser/model/tests/parsed_stream.h"
#include "spl/tests/h264_builder.h"
#include "spl/tests/mux_builder.h"
#include "tests/support/test_data.h"

namespace {

using namespace SPL_H264;
using model_test::ElementGolden;
using model_test::GoldenText;
using model_test::Layout;
using model_test::ParsedStream;
using model_test::Text;
namespace build = spl_test::h264;

// ---------------------------------------------------------------- golden texts

constexpr const char* kHighSeqParSet =
    "0x00000000 H264 Sequence Parameter Set \n"
    "profile_idc = 100 (PROFILE_IDC_High) \n"
    "constraint_set0_flag = 0 \n"
    "constraint_set1_flag = 0 \n"
    "constraint_set2_flag = 0 \n"
    "constraint_set3_flag = 0 \n"
    "reserved_zero_4bits = 0 \n"
    "level_idc = 13 \n"
    "seq_parameter_set_id = 0 \n"
    "chroma_format_idc = 1 \n"
    "bit_depth_luma_minus8 = 0 \n"
    "bit_depth_chroma_minus8 = 0 \n"
    "lossless_qpprime_flag = 0 \n"
    "seq_scaling_matrix_present_flag = 0 \n"
    "log2_max_frame_num_minus4 = 0 \n"
    "pic_order_cnt_type = 0 \n"
    "log2_max_pic_order_cnt_lsb_minus4 = 2 \n"
    "num_ref_frames = 4 \n"
    "gaps_in_frame_num_value_allowed_flag = 0 \n"
    "pic_width_in_mbs_minus1 = 21 (352) \n"
    "pic_height_in_map_units_minus1 = 17 (288) \n"
    "frame_mbs_only_flag = 1 \n"
    "direct_8x8_inference_flag = 1 \n"
    "frame_cropping_flag = 0 \n"
    "vui_parameters_present_flag = 1 \n"
    "vui_parameters(): \n"
    "aspect_ratio_info_present_flag = 1 \n"
    "aspect_ratio_idc = 1 \n"
    "overscan_info_present_flag = 0 \n"
    "video_signal_type_present_flag = 0 \n"
    "chroma_loc_info_present_flag = 0 \n"
    "timing_info_present_flag = 1 \n"
    "num_units_in_tick = 1 \n"
    "time_scale = 50 \n"
    "fixed_frame_rate_flag = 0 \n"
    "nal_hrd_parameters_present_flag = 0 \n"
    "vcl_hrd_parameters_present_flag = 0 \n"
    "pic_struct_present_flag  = 0 \n"
    "bitstream_restriction_flag = 1 \n"
    "motion_vectors_over_pic_boundaries_flag = 1 \n"
    "max_bytes_per_pic_denom = 0 \n"
    "max_bits_per_mb_denom = 0 \n"
    "log2_max_mv_length_horizontal = 9 \n"
    "log2_max_mv_length_vertical = 9 \n"
    "num_reorder_frames = 2 \n"
    "max_dec_frame_buffering = 4 \n";

// The VUI of the CBR stream, from nal_hrd_parameters_present_flag on.
constexpr const char* kNalHrdVuiTail =
    "nal_hrd_parameters_present_flag = 1 \n"
    "hrd_parameters(): \n"
    "cpb_cnt_minus1 = 0 \n"
    "bit_rate_scale = 0 \n"
    "cpb_size_scale = 3 \n"
    "bit_rate_value_minus1[0] = 15624,   cpb_size_value_minus1[0] = 15624,   cbr_flag[0] = 1 \n"
    "initial_cpb_removal_delay_length_minus1 = 19 \n"
    "cpb_removal_delay_length_minus1 = 8 \n"
    "dpb_output_delay_length_minus1 = 6 \n"
    "time_offset_length = 0 \n"
    "vcl_hrd_parameters_present_flag = 0 \n"
    "low_delay_hrd_flag = 0 \n"
    "pic_struct_present_flag  = 0 \n";

constexpr const char* kPictParSet =
    "0x0000001D H264 Picture Parameter Set \n"
    "pic_parameter_set_id = 0 \n"
    "seq_parameter_set_id = 0 \n"
    "entropy_coding_mode_flag = 1 \n"
    "pic_order_present_flag = 0 \n"
    "num_slice_groups_minus1 = 0 \n"
    "num_ref_idx_L0_active_minus1 = 2 \n"
    "num_ref_idx_L1_active_minus1 = 0 \n"
    "weighted_pred_flag = 1 \n"
    "weighted_bipred_idc = 2 \n"
    "pic_init_qp_minus26 = -3 \n"
    "pic_init_qs_minus26 = 0 \n"
    "chroma_qp_index_offset = -2 \n"
    "deblocking_filter_control_present_flag = 1 \n"
    "constrained_intra_pred_flag = 0 \n"
    "redundant_pic_cnt_present_flag = 0 \n";

INSTANTIATE_TEST_SUITE_P(
    H264, ElementGolden,
    testing::Values(
        GoldenText{"HighSequenceParameterSet", "es_h264.264", 0, kKindH264SeqParSet,
                   "0x00000000 H264 Sequence Parameter Set \n"
                   "profile_idc = 100 (PROFILE_IDC_High) \n",
                   kHighSeqParSet},
        GoldenText{"PictureParameterSet", "es_h264.264", 1, kKindH264PictParSet,
                   "0x0000001D H264 Picture Parameter Set \n"
                   "pic_parameter_set_id = 0 \n",
                   kPictParSet},
        GoldenText{"PictureParameterSetId3", "es_h264_cavlc_id3.264", 1, kKindH264PictParSet,
                   "0x0000001D H264 Picture Parameter Set \n"
                   "pic_parameter_set_id = 3 \n",
                   "0x0000001D H264 Picture Parameter Set \n"
                   "pic_parameter_set_id = 3 \n"
                   "seq_parameter_set_id = 3 \n"
                   "entropy_coding_mode_flag = 0 \n"
                   "pic_order_present_flag = 0 \n"
                   "num_slice_groups_minus1 = 0 \n"
                   "num_ref_idx_L0_active_minus1 = 2 \n"
                   "num_ref_idx_L1_active_minus1 = 0 \n"
                   "weighted_pred_flag = 1 \n"
                   "weighted_bipred_idc = 2 \n"
                   "pic_init_qp_minus26 = -3 \n"
                   "pic_init_qs_minus26 = 0 \n"
                   "chroma_qp_index_offset = -2 \n"
                   "deblocking_filter_control_present_flag = 1 \n"
                   "constrained_intra_pred_flag = 0 \n"
                   "redundant_pic_cnt_present_flag = 0 \n"},
        GoldenText{"UserDataSeiIsItsNameAlone", "es_h264.264", 2, kKindH264SEI,
                   "0x00000027 H264 SEI \n"
                   "H264_SEI_PT_USER_DATA_UNREGISTERED \n"},
        GoldenText{"BufferingPeriodSei", "es_h264_hrd.264", 3, kKindH264SEI,
                   "0x00000037 H264 SEI \n"
                   "BUFFERING_PERIOD \n",
                   "0x00000037 H264 SEI \n"
                   "BUFFERING_PERIOD \n"
                   "seq_paramater_set_id = 0 \n"
                   "nal_initial_cpb_removal_delay[0] = 161999, nal_initial_cpb_removal_delay_offset[0] = 18001 \n"},
        GoldenText{"PictureTimingSei", "es_h264_hrd.264", 5, kKindH264SEI,
                   "0x00000343 H264 SEI \n"
                   "PIC_TIMING \n",
                   "0x00000343 H264 SEI \n"
                   "PIC_TIMING \n"
                   "cpb_removal_delay = 0, dpb_output_delay = 4 \n"
                   "pic_struct = 0 (frame), num_clock_ts = 0 \n"},
        GoldenText{"PictureTimingSeiOfTwoFields", "es_h264_interlaced.264", 3, kKindH264SEI,
                   "0x000002D8 H264 SEI \n"
                   "PIC_TIMING \n",
                   "0x000002D8 H264 SEI \n"
                   "PIC_TIMING \n"
                   "cpb_removal_delay = 0, dpb_output_delay = 0 \n"
                   "pic_struct = 3 (top field, bottom field), num_clock_ts = 2 \n"},
        GoldenText{"IdrSlice", "es_h264.264", 3, kKindH264Slice,
                   "0x000002D6 I  slice  # 0 \n"
                   "first_mb_in_slice = 0 \n",
                   "0x000002D6 I  slice  # 0 \n"
                   "first_mb_in_slice = 0 \n"
                   "slice_type = 7 \n"
                   "pic_parameter_set_id = 0 \n"
                   "frame_num = 0 \n"
                   "idr_pic_id = 0 \n"
                   "pic_order_cnt_lsb = 0 \n"
                   "ref_pic_list_reordering(): \n"
                   "dec_ref_pic_marking(): \n"
                   "no_output_of_prior_pics_flag = 0 \n"
                   "long_term_reference_flag = 0 \n"
                   "slice_qp_delta = 3 \n"
                   "disable_deblocking_filter_idc = 0 \n"
                   "slice_alpha_c0_offset_div2 = 0 \n"
                   "slice_beta_offset_div2 = 0 \n"},
        GoldenText{"WeightedPSlice", "es_h264.264", 4, kKindH264Slice,
                   "0x00001671 P slice  # 1 \n"
                   "first_mb_in_slice = 0 \n",
                   "0x00001671 P slice  # 1 \n"
                   "first_mb_in_slice = 0 \n"
                   "slice_type = 5 \n"
                   "pic_parameter_set_id = 0 \n"
                   "frame_num = 1 \n"
                   "pic_order_cnt_lsb = 6 \n"
                   "num_ref_idx_active_override_flag = 1 \n"
                   "num_ref_idx_L0_active_minus1 = 0 \n"
                   "ref_pic_list_reordering(): \n"
                   "ref_pic_list_reordering_flag_l0 = 0 \n"
                   "pred_weight_table(): \n"
                   "luma_log2_weight_denom = 0 \n"
                   "chroma_log2_weight_denom = 0 \n"
                   "dec_ref_pic_marking(): \n"
                   "adaptive_ref_pic_marking_mode_flag = 0 \n"
                   "cabac_init_idc = 0 \n"
                   "slice_qp_delta = 4 \n"
                   "disable_deblocking_filter_idc = 0 \n"
                   "slice_alpha_c0_offset_div2 = 0 \n"
                   "slice_beta_offset_div2 = 0 \n"},
        GoldenText{"ReferenceBSlice", "es_h264.264", 5, kKindH264Slice,
                   "0x00002070 B slice  # 2 \n"
                   "first_mb_in_slice = 0 \n",
                   "0x00002070 B slice  # 2 \n"
                   "first_mb_in_slice = 0 \n"
                   "slice_type = 6 \n"
                   "pic_parameter_set_id = 0 \n"
                   "frame_num = 2 \n"
                   "pic_order_cnt_lsb = 2 \n"
                   "direct_spatial_mv_pred_flag = 1 \n"
                   "num_ref_idx_active_override_flag = 1 \n"
                   "num_ref_idx_L0_active_minus1 = 0 \n"
                   "num_ref_idx_L1_active_minus1 = 0 \n"
                   "ref_pic_list_reordering(): \n"
                   "ref_pic_list_reordering_flag_l0 = 0 \n"
                   "ref_pic_list_reordering_flag_l1 = 0 \n"
                   "dec_ref_pic_marking(): \n"
                   "adaptive_ref_pic_marking_mode_flag = 0 \n"
                   "cabac_init_idc = 0 \n"
                   "slice_qp_delta = 11 \n"
                   "disable_deblocking_filter_idc = 0 \n"
                   "slice_alpha_c0_offset_div2 = 0 \n"
                   "slice_beta_offset_div2 = 0 \n"},
        GoldenText{"MbaffFrameSliceShowsItsFieldFlagAndBottomDelta", "es_h264_interlaced.264", 4, kKindH264Slice,
                   "0x000002E0 I  slice  # 0 \n"
                   "first_mb_in_slice = 0 \n",
                   "0x000002E0 I  slice  # 0 \n"
                   "first_mb_in_slice = 0 \n"
                   "slice_type = 7 \n"
                   "pic_parameter_set_id = 0 \n"
                   "frame_num = 0 \n"
                   "field_pic_flag = 0 \n"
                   "idr_pic_id = 0 \n"
                   "pic_order_cnt_lsb = 1 \n"
                   "delta_pic_order_cnt_bottom = -1 \n"
                   "ref_pic_list_reordering(): \n"
                   "dec_ref_pic_marking(): \n"
                   "no_output_of_prior_pics_flag = 0 \n"
                   "long_term_reference_flag = 0 \n"
                   "slice_qp_delta = 3 \n"
                   "disable_deblocking_filter_idc = 0 \n"
                   "slice_alpha_c0_offset_div2 = 0 \n"
                   "slice_beta_offset_div2 = 0 \n"},
        GoldenText{"CavlcSliceHasNoCabacInitIdc", "es_h264_cavlc_id3.264", 4, kKindH264Slice,
                   "0x00001982 P slice  # 1 \n"
                   "first_mb_in_slice = 0 \n",
                   "0x00001982 P slice  # 1 \n"
                   "first_mb_in_slice = 0 \n"
                   "slice_type = 5 \n"
                   "pic_parameter_set_id = 3 \n"
                   "frame_num = 1 \n"
                   "pic_order_cnt_lsb = 6 \n"
                   "num_ref_idx_active_override_flag = 1 \n"
                   "num_ref_idx_L0_active_minus1 = 0 \n"
                   "ref_pic_list_reordering(): \n"
                   "ref_pic_list_reordering_flag_l0 = 0 \n"
                   "pred_weight_table(): \n"
                   "luma_log2_weight_denom = 0 \n"
                   "chroma_log2_weight_denom = 0 \n"
                   "dec_ref_pic_marking(): \n"
                   "adaptive_ref_pic_marking_mode_flag = 0 \n"
                   "slice_qp_delta = 4 \n"
                   "disable_deblocking_filter_idc = 0 \n"
                   "slice_alpha_c0_offset_div2 = 0 \n"
                   "slice_beta_offset_div2 = 0 \n"},
        GoldenText{"PocType2SliceHasNoOrderCountLines", "es_h264_poc2.264", 4, kKindH264Slice,
                   "0x00001539 P slice  # 1 \n"
                   "first_mb_in_slice = 0 \n",
                   "0x00001539 P slice  # 1 \n"
                   "first_mb_in_slice = 0 \n"
                   "slice_type = 5 \n"
                   "pic_parameter_set_id = 0 \n"
                   "frame_num = 1 \n"
                   "num_ref_idx_active_override_flag = 1 \n"
                   "num_ref_idx_L0_active_minus1 = 0 \n"
                   "ref_pic_list_reordering(): \n"
                   "ref_pic_list_reordering_flag_l0 = 0 \n"
                   "pred_weight_table(): \n"
                   "luma_log2_weight_denom = 0 \n"
                   "chroma_log2_weight_denom = 0 \n"
                   "dec_ref_pic_marking(): \n"
                   "adaptive_ref_pic_marking_mode_flag = 0 \n"
                   "cabac_init_idc = 0 \n"
                   "slice_qp_delta = 4 \n"
                   "disable_deblocking_filter_idc = 0 \n"
                   "slice_alpha_c0_offset_div2 = 0 \n"
                   "slice_beta_offset_div2 = 0 \n"},
        GoldenText{"AccessUnitDelimiter", "es_h264_hrd.264", 10, kKindH264AccessUD, "0x0000300E H264 AUD \n"}),
    model_test::GoldenName);

TEST(H264Golden, HrdSequenceParameterSetShowsItsNalRecord) {
  ParsedStream parsed("es_h264_hrd.264");
  const CSyntaxElement* sps = parsed.NthOfKind(kKindH264SeqParSet, 0);
  ASSERT_NE(sps, nullptr);
  const std::string text = Text(*sps, true);
  EXPECT_NE(text.find("level_idc = 20 \n"), std::string::npos);
  EXPECT_NE(text.find(std::string("fixed_frame_rate_flag = 0 \n") + kNalHrdVuiTail + "bitstream_restriction_flag = 1 \n"),
            std::string::npos)
      << text;
}

// profile_idc 244 carries the chroma fields as the first High profiles do.
TEST(H264Golden, High444PredictiveShowsItsChromaFieldsUnderAnUnknownName) {
  ParsedStream parsed("es_h264_444.264");
  const CSyntaxElement* sps = parsed.NthOfKind(kKindH264SeqParSet, 0);
  ASSERT_NE(sps, nullptr);
  EXPECT_NE(Layout(*sps, true).find("[7 0x568442]profile_idc = 244 (Unknown)\n"
                                    "[7 0x568442]constraint_set0_flag = 0\n"),
            std::string::npos);
  EXPECT_NE(Layout(*sps, true).find("[7 0x568442]seq_parameter_set_id = 0\n"
                                    "[8 0x568442]chroma_format_idc = 3\n"
                                    "[9 0x568442]residue_transform_flag = 0\n"
                                    "[8 0x568442]bit_depth_luma_minus8 = 0\n"),
            std::string::npos);
}

// ---------------------------------------------------------------- colours and indents

TEST(H264Layout, SequenceParameterSetColoursVuiAndHrdApartAndIndentsByLevel) {
  ParsedStream parsed("es_h264_hrd.264");
  const CSyntaxElement* sps = parsed.NthOfKind(kKindH264SeqParSet, 0);
  ASSERT_NE(sps, nullptr);
  const std::string layout = Layout(*sps, true);
  EXPECT_EQ(layout.substr(0, layout.find('\n', layout.find('\n') + 1) + 1),
            "[0 0x000000]0x00000006[0 0x568442]H264 Sequence Parameter Set\n"
            "[7 0x568442]profile_idc = 100 (PROFILE_IDC_High)\n");
  EXPECT_NE(layout.find("[7 0x568442]vui_parameters_present_flag = 1\n"
                        "[7 0x4614D2]vui_parameters():\n"
                        "[8 0x46A078]aspect_ratio_info_present_flag = 1\n"
                        "[9 0x46A078]aspect_ratio_idc = 1\n"),
            std::string::npos);
  EXPECT_NE(layout.find("[8 0x46A078]nal_hrd_parameters_present_flag = 1\n"
                        "[8 0x4614D2]hrd_parameters():\n"
                        "[9 0x788264]cpb_cnt_minus1 = 0\n"
                        "[9 0x788264]bit_rate_scale = 0\n"
                        "[9 0x788264]cpb_size_scale = 3\n"
                        "[9 0x788264]bit_rate_value_minus1[0] = 15624,  [0 0x788264]cpb_size_value_minus1[0] = 15624,  "
                        "[0 0x788264]cbr_flag[0] = 1\n"
                        "[9 0x788264]initial_cpb_removal_delay_length_minus1 = 19\n"),
            std::string::npos)
      << layout;
  EXPECT_NE(layout.find("[8 0x46A078]bitstream_restriction_flag = 1\n"
                        "[9 0x46A078]motion_vectors_over_pic_boundaries_flag = 1\n"),
            std::string::npos);
}

TEST(H264Layout, ColourDescriptionEndsWithMatrixCoefficientsInItsOwnColour) {
  H264HdrSeqParSet sps = build::MakeSeqParSet();
  sps.vui_parameters_present_flag = 1;
  sps.vui.video_signal_type_present_flag = 1;
  sps.vui.video_format = 5;
  sps.vui.colour_description_present_flag = 1;
  sps.vui.colour_primaries = 1;
  sps.vui.transfer_characteristics = 1;
  sps.vui.matrix_coefficients = 1;
  const std::string layout =
      Layout(CH264HdrSeqParSetElement(0, std::make_shared<H264HdrSeqParSet>(build::Parsed(sps))), true);
  EXPECT_NE(layout.find("[8 0x46A078]video_signal_type_present_flag = 1\n"
                        "[9 0x46A078]video_format = 5\n"
                        "[9 0x46A078]video_full_range_flag = 0\n"
                        "[9 0x46A078]colour_description_present_flag = 1\n"
                        "[10 0x46A078]colour_primaries = 1\n"
                        "[10 0x46A078]transfer_characteristics = 1\n"
                        "[10 0x648C6E]matrix_coefficients = 1\n"
                        "[8 0x46A078]chroma_loc_info_present_flag = 0\n"),
            std::string::npos)
      << layout;
}

TEST(H264Layout, SliceSubHeadingsAndTheirFieldsHaveTheirOwnColours) {
  ParsedStream parsed("es_h264.264");
  const CSyntaxElement* slice = parsed.NthOfKind(kKindH264Slice, 1);
  ASSERT_NE(slice, nullptr);
  EXPECT_EQ(Layout(*slice, true),
            "[0 0x000000]0x00001671[0 0xFF0000]P slice [0 0xAD49B6]# 1\n"
            "[6 0x646400]first_mb_in_slice = 0\n"
            "[6 0x646400]slice_type = 5\n"
            "[6 0x646400]pic_parameter_set_id = 0\n"
            "[6 0x646400]frame_num = 1\n"
            "[7 0x646400]pic_order_cnt_lsb = 6\n"
            "[7 0x646400]num_ref_idx_active_override_flag = 1\n"
            "[8 0x646400]num_ref_idx_L0_active_minus1 = 0\n"
            "[6 0x64C864]ref_pic_list_reordering():\n"
            "[7 0x64C864]ref_pic_list_reordering_flag_l0 = 0\n"
            "[6 0x649664]pred_weight_table():\n"
            "[7 0x649664]luma_log2_weight_denom = 0\n"
            "[7 0x649664]chroma_log2_weight_denom = 0\n"
            "[6 0x64AA64]dec_ref_pic_marking():\n"
            "[7 0x64AA64]adaptive_ref_pic_marking_mode_flag = 0\n"
            "[7 0x646400]cabac_init_idc = 0\n"
            "[6 0x646400]slice_qp_delta = 4\n"
            "[7 0x646400]disable_deblocking_filter_idc = 0\n"
            "[8 0x646400]slice_alpha_c0_offset_div2 = 0\n"
            "[8 0x646400]slice_beta_offset_div2 = 0\n");
}

TEST(H264Layout, SeiNamesAndDetailsAreYellowAtTheirLevels) {
  ParsedStream parsed("es_h264_hrd.264");
  const CSyntaxElement* sei = parsed.NthOfKind(kKindH264SEI, 0);
  ASSERT_NE(sei, nullptr);
  EXPECT_EQ(Layout(*sei, true),
            "[0 0x000000]0x00000037[0 0x00C8C8]H264 SEI\n"
            "[7 0x00C8C8]BUFFERING_PERIOD\n"
            "[7 0x00ACAC]seq_paramater_set_id = 0\n"
            "[8 0x00ACAC]nal_initial_cpb_removal_delay[0] = 161999, nal_initial_cpb_removal_delay_offset[0] = 18001\n");
}

TEST(H264Layout, ParameterSetsAccessUnitDelimitersAndFillerTakeTheirKindsColours) {
  ParsedStream parsed("es_h264_hrd.264");
  const CSyntaxElement* pps = parsed.NthOfKind(kKindH264PictParSet, 0);
  ASSERT_NE(pps, nullptr);
  const std::string layout = Layout(*pps, true);
  EXPECT_EQ(layout.substr(0, layout.find('\n') + 1), "[0 0x000000]0x0000002E[0 0x0000FF]H264 Picture Parameter Set\n");
  for (size_t at = layout.find('\n') + 1; at < layout.size(); at = layout.find('\n', at) + 1)
    EXPECT_EQ(layout.substr(at, 12), "[7 0x0000FF]");
  EXPECT_EQ(Layout(*parsed.NthOfKind(kKindH264AccessUD, 0), true), "[0 0x000000]0x00000000[0 0x00C8C8]H264 AUD\n");
  EXPECT_EQ(Layout(CH264HdrFillerElement(0x40, H264HdrFiller()), true), "[0 0x000000]0x00000040[0 0x00C8C8]H264 Filler\n");
}

// ---------------------------------------------------------------- sequence parameter sets

std::string Describe(const H264HdrSeqParSet& sps, bool open = true) {
  return Text(CH264HdrSeqParSetElement(0, std::make_shared<H264HdrSeqParSet>(sps)), open);
}

// The lines of the open description, without the line breaks' blanks.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find(" \n", at);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

bool HasLine(const std::string& text, const std::string& line) {
  const auto lines = Lines(text);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(H264SeqParSet, ClosedShowsTheProfileAlone) {
  H264HdrSeqParSet sps = build::MakeSeqParSet();
  EXPECT_EQ(Describe(sps, false),
            "0x00000000 H264 Sequence Parameter Set \n"
            "profile_idc = 77 (PROFILE_IDC_Main) \n");
}

struct ProfileCase {
  uint8_t profile;
  const char* line;
  bool chromaFields;
};

class H264Profile : public testing::TestWithParam<ProfileCase> {};

TEST_P(H264Profile, NamesTheProfileAndShowsTheChromaFieldsItCarries) {
  H264HdrSeqParSet sps = build::MakeSeqParSet();
  sps.profile_idc = GetParam().profile;
  const std::string text = Describe(sps);
  const std::vector<std::string> lines = Lines(text);
  EXPECT_EQ(lines[1], GetParam().line);
  const auto id = std::find(lines.begin(), lines.end(), "seq_parameter_set_id = 0");
  ASSERT_NE(id, lines.end());
  if (GetParam().chromaFields) {
    const std::vector<std::string> high(id + 1, id + 6);
    EXPECT_EQ(high, (std::vector<std::string>{"chroma_format_idc = 1", "bit_depth_luma_minus8 = 0",
                                              "bit_depth_chroma_minus8 = 0", "lossless_qpprime_flag = 0",
                                              "seq_scaling_matrix_present_flag = 0"}));
    EXPECT_EQ(id[6], "log2_max_frame_num_minus4 = 0");
  } else {
    EXPECT_EQ(id[1], "log2_max_frame_num_minus4 = 0");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, H264Profile,
    testing::Values(ProfileCase{66, "profile_idc = 66 (PROFILE_IDC_Baseline)", false},
                    ProfileCase{77, "profile_idc = 77 (PROFILE_IDC_Main)", false},
                    ProfileCase{88, "profile_idc = 88 (PROFILE_IDC_Extended)", false},
                    ProfileCase{99, "profile_idc = 99 (Unknown)", false},
                    ProfileCase{100, "profile_idc = 100 (PROFILE_IDC_High)", true},
                    ProfileCase{110, "profile_idc = 110 (PROFILE_IDC_High_10P)", true},
                    ProfileCase{122, "profile_idc = 122 (PROFILE_IDC_High_422)", true},
                    ProfileCase{144, "profile_idc = 144 (PROFILE_IDC_High_444)", true},
                    ProfileCase{244, "profile_idc = 244 (Unknown)", true},
                    ProfileCase{255, "profile_idc = 255 (Unknown)", false}),
    [](const auto& info) { return "Profile" + std::to_string(info.param.profile); });

TEST(H264SeqParSet, SizesInSamplesFollowTheMacroblockCounts) {
  H264HdrSeqParSet sps = build::MakeSeqParSet();
  sps.pic_width_in_mbs_minus1 = 119;
  sps.pic_height_in_map_units_minus1 = 67;
  const std::string text = Describe(sps);
  EXPECT_TRUE(HasLine(text, "pic_width_in_mbs_minus1 = 119 (1920)"));
  EXPECT_TRUE(HasLine(text, "pic_height_in_map_units_minus1 = 67 (1088)"));
}

TEST(H264SeqParSet, HugeSizesPrintInFull) {
  H264HdrSeqParSet sps = build::MakeSeqParSet();
  sps.pic_width_in_mbs_minus1 = 0xFFFFFFFE;
  sps.vui_parameters_present_flag = 1;
  sps.vui.timing_info_present_flag = 1;
  sps.vui.num_units_in_tick = 0xFFFFFFFF;
  const std::string text = Describe(sps);
  EXPECT_TRUE(HasLine(text, "pic_width_in_mbs_minus1 = 4294967294 (68719476720)"));
  EXPECT_TRUE(HasLine(text, "num_units_in_tick = 4294967295"));
}

TEST(H264SeqParSet, FieldCodingAndCroppingAddTheirLines) {
  H264HdrSeqParSet sps = build::MakeSeqParSet();
  sps.frame_mbs_only_flag = 0;
  sps.mb_adaptive_frame_field_flag = 1;
  sps.frame_cropping_flag = 1;
  sps.frame_crop_bottom_offset = 4;
  const std::string layout = Layout(CH264HdrSeqParSetElement(0, std::make_shared<H264HdrSeqParSet>(sps)), true);
  EXPECT_NE(layout.find("[7 0x568442]frame_mbs_only_flag = 0\n"
                        "[8 0x568442]mb_adaptive_frame_field_flag = 1\n"
                        "[7 0x568442]direct_8x8_inference_flag = 1\n"
                        "[7 0x568442]frame_cropping_flag = 1\n"
                        "[8 0x568442]frame_crop_left_offset = 0\n"
                        "[8 0x568442]frame_crop_right_offset = 0\n"
                        "[8 0x568442]frame_crop_top_offset = 0\n"
                        "[8 0x568442]frame_crop_bottom_offset = 4\n"
                        "[7 0x568442]vui_parameters_present_flag = 0\n"),
            std::string::npos)
      << layout;
}

struct CycleCase {
  const char* name;
  uint32_t count;  // num_ref_frames_in_pic_order_cnt_cycle
  std::vector<int32_t> offsets;
  std::string line;
};

class H264PocCycle : public testing::TestWithParam<CycleCase> {};

TEST_P(H264PocCycle, ListsEveryStoredOffsetEachFollowedByABlank) {
  const CycleCase& c = GetParam();
  H264HdrSeqParSet sps = build::MakeSeqParSet();
  sps.pic_order_cnt_type = 1;
  sps.offset_for_non_ref_pic = -2;
  sps.offset_for_top_to_bottom_field = 1;
  sps.num_ref_frames_in_pic_order_cnt_cycle = c.count;
  std::copy(c.offsets.begin(), c.offsets.end(), sps.offset_for_ref_frame);
  const std::string layout = Layout(CH264HdrSeqParSetElement(0, std::make_shared<H264HdrSeqParSet>(sps)), true);
  EXPECT_NE(layout.find("[7 0x568442]pic_order_cnt_type = 1\n"
                        "[8 0x568442]delta_pic_order_always_zero_flag = 0\n"
                        "[8 0x568442]offset_for_non_ref_pic = -2\n"
                        "[8 0x568442]offset_for_top_to_bottom_field = 1\n"
                        "[8 0x568442]num_ref_frames_in_pic_order_cnt_cycle = " +
                        std::to_string(c.count) + "\n[8 0x568442]" + c.line + "\n[7 0x568442]num_ref_frames = 2\n"),
            std::string::npos)
      << layout;
}

std::vector<int32_t> Ramp(int32_t n) {
  std::vector<int32_t> v(n);
  for (int32_t i = 0; i < n; ++i) v[i] = i % 2 ? -i : INT32_MAX - i;
  return v;
}

std::string RampLine(int32_t n) {
  std::string line = "offset_for_ref_frame: ";
  for (int32_t v : Ramp(n)) line += std::to_string(v) + " ";
  return line;
}

INSTANTIATE_TEST_SUITE_P(
    Cycles, H264PocCycle,
    testing::Values(CycleCase{"ThreeOffsets", 3, {2, -1, 4}, "offset_for_ref_frame: 2 -1 4 "},
                    CycleCase{"EmptyCycle", 0, {}, "offset_for_ref_frame: "},
                    // Far longer than any fixed line buffer.
                    CycleCase{"LongestCycle", 255, Ramp(255), RampLine(255)},
                    // A count beyond the stored entries lists those there are.
                    CycleCase{"CountBeyondTheStoredEntries", 1000, Ramp(255), RampLine(255)}),
    [](const auto& info) { return std::string(info.param.name); });

struct HrdCase {
  const char* name;
  uint32_t cpbCntMinus1;
  size_t entryLines;
};

class H264Hrd : public testing::TestWithParam<HrdCase> {};

TEST_P(H264Hrd, ShowsOneLineOfThreeRunsPerStoredEntry) {
  H264HrdParameters hrd;
  hrd.cpb_cnt_minus1 = GetParam().cpbCntMinus1;
  for (uint32_t i = 0; i < H264HrdParameters::kMaxCpbCount; ++i) {
    hrd.bit_rate_value_minus1[i] = 1000 + i;
    hrd.cpb_size_value_minus1[i] = 2000 + i;
    hrd.cbr_flag[i] = static_cast<int32_t>(i % 2);
  }
  CTextBlock block;
  CH264HdrSeqParSetElement::DescribeHrd(hrd, block);
  ASSERT_EQ(block.LineCount(), 4 + GetParam().entryLines + 4);
  EXPECT_EQ(block.Lines()[1].Runs()[0].Text(), "cpb_cnt_minus1 = " + std::to_string(GetParam().cpbCntMinus1));
  for (size_t i = 0; i < GetParam().entryLines; ++i) {
    const auto& runs = block.Lines()[4 + i].Runs();
    ASSERT_EQ(runs.size(), 3u);
    const std::string n = std::to_string(i);
    EXPECT_EQ(runs[0].Text(), "bit_rate_value_minus1[" + n + "] = " + std::to_string(1000 + i) + ",  ");
    EXPECT_EQ(runs[1].Text(), "cpb_size_value_minus1[" + n + "] = " + std::to_string(2000 + i) + ",  ");
    EXPECT_EQ(runs[2].Text(), "cbr_flag[" + n + "] = " + std::to_string(i % 2));
    EXPECT_EQ(runs[0].Indent(), 9);
    EXPECT_EQ(runs[1].Indent(), 0);
    EXPECT_EQ(runs[2].Indent(), 0);
  }
  EXPECT_EQ(block.Lines()[4 + GetParam().entryLines].Runs()[0].Text(), "initial_cpb_removal_delay_length_minus1 = 0");
}

INSTANTIATE_TEST_SUITE_P(Counts, H264Hrd,
                         testing::Values(HrdCase{"OneEntry", 0, 1}, HrdCase{"TwoEntries", 1, 2},
                                         HrdCase{"AllEntries", 31, 32},
                                         // A count no valid header has shows the entries kept.
                                         HrdCase{"CountFortyShowsTheThirtyTwoKept", 40, 32}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- picture parameter sets

struct SliceGroupCase {
  const char* name;
  uint32_t groupsMinus1;
  uint8_t mapType;
  std::vector<std::string> lines;  // between num_slice_groups_minus1 and num_ref_idx_L0_active_minus1
};

class H264SliceGroups : public testing::TestWithParam<SliceGroupCase> {};

TEST_P(H264SliceGroups, ShowTheFieldsOfTheirMapType) {
  H264HdrPictParSet pps = build::MakePictParSet();
  pps.num_slice_groups_minus1 = GetParam().groupsMinus1;
  pps.slice_group_map_type = GetParam().mapType;
  pps.slice_group_change_rate_minus1 = 9;
  pps.pic_size_in_map_units_minus1 = 395;
  const std::vector<std::string> lines =
      Lines(Text(CH264HdrPictParSetElement(0, std::make_shared<H264HdrPictParSet>(pps)), true));
  const auto from = std::find(lines.begin(), lines.end(), "num_slice_groups_minus1 = " + std::to_string(GetParam().groupsMinus1));
  const auto to = std::find(lines.begin(), lines.end(), "num_ref_idx_L0_active_minus1 = 0");
  ASSERT_LT(from, to);
  EXPECT_EQ(std::vector<std::string>(from + 1, to), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    MapTypes, H264SliceGroups,
    testing::Values(SliceGroupCase{"OneGroup", 0, 6, {}},
                    SliceGroupCase{"Interleaved", 1, 0, {"slice_group_map_type = 0"}},
                    SliceGroupCase{"Foreground", 2, 2, {"slice_group_map_type = 2"}},
                    SliceGroupCase{"BoxOut",
                                   1,
                                   3,
                                   {"slice_group_map_type = 3", "slice_group_change_direction_flag = 0",
                                    "slice_group_change_rate_minus1 = 9"}},
                    SliceGroupCase{"Wipe",
                                   1,
                                   5,
                                   {"slice_group_map_type = 5", "slice_group_change_direction_flag = 0",
                                    "slice_group_change_rate_minus1 = 9"}},
                    SliceGroupCase{"Explicit", 1, 6, {"slice_group_map_type = 6", "pic_size_in_map_units_minus1 = 395"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(H264PictParSet, MapTypeFieldsAreOneAndTwoLevelsDown) {
  H264HdrPictParSet pps = build::MakePictParSet();
  pps.num_slice_groups_minus1 = 1;
  pps.slice_group_map_type = 6;
  EXPECT_NE(Layout(CH264HdrPictParSetElement(0, std::make_shared<H264HdrPictParSet>(pps)), true)
                .find("[7 0x0000FF]num_slice_groups_minus1 = 1\n"
                      "[8 0x0000FF]slice_group_map_type = 6\n"
                      "[9 0x0000FF]pic_size_in_map_units_minus1 = 0\n"
                      "[7 0x0000FF]num_ref_idx_L0_active_minus1 = 0\n"),
            std::string::npos);
}

// ---------------------------------------------------------------- SEI

H264HdrSEI Sei(std::initializer_list<uint32_t> types) {
  H264HdrSEI sei;
  for (uint32_t t : types) sei.messages.push_back({t, 4});
  return sei;
}

TEST(H264Sei, ShowsTheTypesByNumberWithTheBufferingPeriodFirst) {
  H264HdrSEI sei = Sei({5, 0});
  sei.buffering_period.seq_parameter_set_id = 1;
  sei.buffering_period.nal_count = 1;
  sei.buffering_period.nal_initial_cpb_removal_delay[0] = 90000;
  sei.buffering_period.nal_initial_cpb_removal_delay_offset[0] = 7;
  sei.buffering_period.vcl_count = 2;
  sei.buffering_period.vcl_initial_cpb_removal_delay[1] = 45000;
  const CH264HdrSEIElement element(0x10, sei);
  EXPECT_EQ(Text(element, true),
            "0x00000010 H264 SEI \n"
            "BUFFERING_PERIOD \n"
            "seq_paramater_set_id = 1 \n"
            "nal_initial_cpb_removal_delay[0] = 90000, nal_initial_cpb_removal_delay_offset[0] = 7 \n"
            "vcl_initial_cpb_removal_delay[0] = 0, vcl_initial_cpb_removal_delay_offset[0] = 0 \n"
            "vcl_initial_cpb_removal_delay[1] = 45000, vcl_initial_cpb_removal_delay_offset[1] = 0 \n"
            "H264_SEI_PT_USER_DATA_UNREGISTERED \n");
  EXPECT_EQ(Text(element, false),
            "0x00000010 H264 SEI \n"
            "BUFFERING_PERIOD \n");
}

TEST(H264Sei, NamesEveryTypeUpToEighteenAndNoneBeyond) {
  H264HdrSEI sei;
  for (uint32_t t = 2; t <= 40; ++t) sei.messages.push_back({t, 1});
  sei.messages.push_back({1000, 1});
  const std::vector<std::string> lines = Lines(Text(CH264HdrSEIElement(0, sei), true));
  ASSERT_EQ(lines.size(), 1u + 17u);
  EXPECT_EQ(lines[1], "H264_SEI_PT_PAN_SCAN_RECT");
  EXPECT_EQ(lines[17], "H264_SEI_PT_MOTION_CONSTRAINED_SLICE_GROUP_SET");
}

TEST(H264Sei, AnEmptyListShowsTheTitleAlone) {
  EXPECT_EQ(Text(CH264HdrSEIElement(0, H264HdrSEI()), true), "0x00000000 H264 SEI \n");
}

TEST(H264Sei, CountsBeyondTheStoredDelaysShowTheThirtyTwoKept) {
  H264HdrSEI sei = Sei({0});
  sei.buffering_period.nal_count = 40;
  sei.buffering_period.vcl_count = 1000;
  const std::vector<std::string> lines = Lines(Text(CH264HdrSEIElement(0, sei), true));
  ASSERT_EQ(lines.size(), 3u + 32u + 32u);
  EXPECT_EQ(lines[3 + 31], "nal_initial_cpb_removal_delay[31] = 0, nal_initial_cpb_removal_delay_offset[31] = 0");
  EXPECT_EQ(lines.back(), "vcl_initial_cpb_removal_delay[31] = 0, vcl_initial_cpb_removal_delay_offset[31] = 0");
}

TEST(H264Sei, PictureStructuresOutsideTheTableReadUnknown) {
  H264HdrSEI sei = Sei({1});
  sei.pic_timing.pic_struct = 9;
  EXPECT_TRUE(HasLine(Text(CH264HdrSEIElement(0, sei), true), "pic_struct = 9 (reserved), num_clock_ts = 0"));
  sei.pic_timing.pic_struct = 16;
  EXPECT_TRUE(HasLine(Text(CH264HdrSEIElement(0, sei), true), "pic_struct = 16 (Unknown), num_clock_ts = 0"));
}

// ---------------------------------------------------------------- slices

std::shared_ptr<const H264SliceContext> Context(const H264HdrSeqParSet& sps, const H264HdrPictParSet& pps) {
  return std::make_shared<H264SliceContext>(
      H264SliceContext{std::make_shared<H264HdrSeqParSet>(sps), std::make_shared<H264HdrPictParSet>(pps)});
}

H264HdrSlice Slice(uint8_t type, uint8_t nalType = NalSlice, uint8_t refIdc = 0) {
  H264HdrSlice slice = build::MakeSlice(type);
  slice.nal_unit_type = nalType;
  slice.nal_ref_idc = refIdc;
  return slice;
}

struct TitleCase {
  const char* name;
  uint8_t sliceType;
  uint8_t nalType;
  const char* title;
  COLORREF colour;
};

class H264SliceTitle : public testing::TestWithParam<TitleCase> {};

TEST_P(H264SliceTitle, NamesTheTypeInItsColourAndTheIdrPicturesInRed) {
  const TitleCase& c = GetParam();
  const H264HdrSeqParSet sps = build::MakeSeqParSet();
  const H264HdrPictParSet pps = build::MakePictParSet();
  const auto context = Context(sps, pps);
  CH264HdrSliceElement element(0xBC, Slice(c.sliceType, c.nalType), context.get(), 3);
  CTextBlock block;
  element.Describe(block);
  const std::vector<CTextRun>& runs = block.Lines()[0].Runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].Text(), "0x000000BC");
  EXPECT_EQ(runs[1].Text(), c.title);
  EXPECT_EQ(runs[1].Colour(), c.colour);
  EXPECT_EQ(runs[2].Text(), "# 2");
  EXPECT_EQ(runs[2].Colour(), 0xAD49B6u);
}

INSTANTIATE_TEST_SUITE_P(
    Types, H264SliceTitle,
    testing::Values(TitleCase{"P", 0, NalSlice, "P slice ", 0xFF0000}, TitleCase{"B", 1, NalSlice, "B slice ", 0x00C800},
                    TitleCase{"I", 2, NalSlice, "I  slice ", 0x0000FF}, TitleCase{"SP", 3, NalSlice, "SP slice ", 0x0000FF},
                    TitleCase{"SI", 4, NalSlice, "SI slice ", 0xFF0000}, TitleCase{"AllP", 5, NalSlice, "P slice ", 0xFF0000},
                    TitleCase{"AllB", 6, NalSlice, "B slice ", 0x00C800},
                    TitleCase{"AllI", 7, NalSlice, "I  slice ", 0x0000FF},
                    TitleCase{"AllSP", 8, NalSlice, "SP slice ", 0x0000FF},
                    TitleCase{"AllSI", 9, NalSlice, "SI slice ", 0xFF0000},
                    // An unknown slice type has a white title; the view draws white text grey.
                    TitleCase{"Unknown", 10, NalSlice, "Unknown slice ", 0xFFFFFF},
                    TitleCase{"IdrP", 5, NalSliceIdr, "P slice ", 0x0000FF},
                    TitleCase{"IdrB", 1, NalSliceIdr, "B slice ", 0x0000FF},
                    TitleCase{"IdrI", 7, NalSliceIdr, "I  slice ", 0x0000FF}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(H264Slice, FieldFlagsFollowTheSequence) {
  H264HdrSeqParSet sps = build::MakeSeqParSet();
  const H264HdrPictParSet pps = build::MakePictParSet();
  H264HdrSlice slice = Slice(0);
  EXPECT_FALSE(HasLine(Text(CH264HdrSliceElement(0, slice, Context(sps, pps).get(), 1), true), "field_pic_flag = 0"));
  sps.frame_mbs_only_flag = 0;
  EXPECT_NE(Layout(CH264HdrSliceElement(0, slice, Context(sps, pps).get(), 1), true)
                .find("[6 0x646400]frame_num = 0\n[7 0x646400]field_pic_flag = 0\n[7 0x646400]pic_order_cnt_lsb = 0\n"),
            std::string::npos);
  slice.field_pic_flag = 1;
  slice.bottom_field_flag = 1;
  EXPECT_NE(Layout(CH264HdrSliceElement(0, slice, Context(sps, pps).get(), 1), true)
                .find("[7 0x646400]field_pic_flag = 1\n[8 0x646400]bottom_field_flag = 1\n"),
            std::string::npos);
}

TEST(H264Slice, PictureOrderTypeOneShowsItsDeltas) {
  H264HdrSeqParSet sps = build::MakeSeqParSet();
  sps.pic_order_cnt_type = 1;
  H264HdrPictParSet pps = build::MakePictParSet();
  pps.pic_order_present_flag = 1;
  H264HdrSlice slice = Slice(0);
  slice.delta_pic_order_cnt[0] = -4;
  slice.delta_pic_order_cnt[1] = 2;
  EXPECT_NE(Layout(CH264HdrSliceElement(0, slice, Context(sps, pps).get(), 1), true)
                .find("[7 0x646400]delta_pic_order_cnt[0] = -4\n[8 0x646400]delta_pic_order_cnt[1] = 2\n"),
            std::string::npos);
  sps.delta_pic_order_always_zero_flag = 1;
  EXPECT_FALSE(HasLine(Text(CH264HdrSliceElement(0, slice, Context(sps, pps).get(), 1), true), "delta_pic_order_cnt[0] = -4"));
}

TEST(H264Slice, SwitchingSlicesShowTheirQuantiserDelta) {
  const H264HdrSeqParSet sps = build::MakeSeqParSet();
  const H264HdrPictParSet pps = build::MakePictParSet();
  H264HdrSlice si = Slice(4);
  si.slice_qs_delta = -3;
  const std::string siLayout = Layout(CH264HdrSliceElement(0, si, Context(sps, pps).get(), 1), true);
  EXPECT_NE(siLayout.find("[6 0x646400]slice_qp_delta = 0\n[7 0x646400]slice_qs_delta = -3\n"), std::string::npos);
  EXPECT_EQ(siLayout.find("sp_for_switch_flag"), std::string::npos);
  H264HdrSlice sp = Slice(8);
  sp.sp_for_switch_flag = 1;
  sp.slice_qs_delta = 5;
  EXPECT_NE(Layout(CH264HdrSliceElement(0, sp, Context(sps, pps).get(), 1), true)
                .find("[8 0x646400]sp_for_switch_flag = 1\n[7 0x646400]slice_qs_delta = 5\n"),
            std::string::npos);
}

TEST(H264Slice, RedundantCountAndBipredictiveWeightsFollowThePictureParameterSet) {
  const H264HdrSeqParSet sps = build::MakeSeqParSet();
  H264HdrPictParSet pps = build::MakePictParSet();
  pps.redundant_pic_cnt_present_flag = 1;
  pps.weighted_bipred_idc = 1;
  pps.deblocking_filter_control_present_flag = 0;
  H264HdrSlice b = Slice(1, NalSlice, 2);
  b.redundant_pic_cnt = 3;
  b.num_ref_idx_active_override_flag = 1;
  b.num_ref_idx_L1_active_minus1 = 1;
  b.pred_weight_table.luma_log2_weight_denom = 5;
  b.dec_ref_pic_marking.adaptive_ref_pic_marking_mode_flag = 1;
  const std::string layout = Layout(CH264HdrSliceElement(0, b, Context(sps, pps).get(), 1), true);
  EXPECT_NE(layout.find("[7 0x646400]redundant_pic_cnt = 3\n"
                        "[7 0x646400]direct_spatial_mv_pred_flag = 0\n"
                        "[7 0x646400]num_ref_idx_active_override_flag = 1\n"
                        "[8 0x646400]num_ref_idx_L0_active_minus1 = 0\n"
                        "[9 0x646400]num_ref_idx_L1_active_minus1 = 1\n"
                        "[6 0x64C864]ref_pic_list_reordering():\n"
                        "[7 0x64C864]ref_pic_list_reordering_flag_l0 = 0\n"
                        "[7 0x64C864]ref_pic_list_reordering_flag_l1 = 0\n"
                        "[6 0x649664]pred_weight_table():\n"
                        "[7 0x649664]luma_log2_weight_denom = 5\n"
                        "[7 0x649664]chroma_log2_weight_denom = 0\n"
                        "[6 0x64AA64]dec_ref_pic_marking():\n"
                        "[7 0x64AA64]adaptive_ref_pic_marking_mode_flag = 1\n"
                        "[6 0x646400]slice_qp_delta = 0\n"),
            std::string::npos)
      << layout;
  EXPECT_EQ(layout.find("disable_deblocking_filter_idc"), std::string::npos);
}

TEST(H264Slice, DeblockingOffsetsOnlyWhenTheFilterIsNotOff) {
  const H264HdrSeqParSet sps = build::MakeSeqParSet();
  const H264HdrPictParSet pps = build::MakePictParSet();
  H264HdrSlice slice = Slice(2);
  slice.disable_deblocking_filter_idc = 1;
  const std::vector<std::string> lines = Lines(Text(CH264HdrSliceElement(0, slice, Context(sps, pps).get(), 1), true));
  EXPECT_EQ(lines.back(), "disable_deblocking_filter_idc = 1");
}

TEST(H264Slice, WithoutItsParameterSetsShowsOnlyWhatNeedsNone) {
  H264HdrSlice slice = Slice(5, NalSliceIdr, 3);
  EXPECT_EQ(Text(CH264HdrSliceElement(0, slice, nullptr, 1), true),
            "0x00000000 P slice  # 0 \n"
            "first_mb_in_slice = 0 \n"
            "slice_type = 5 \n"
            "pic_parameter_set_id = 0 \n"
            "frame_num = 0 \n"
            "idr_pic_id = 0 \n"
            "num_ref_idx_active_override_flag = 0 \n"
            "ref_pic_list_reordering(): \n"
            "ref_pic_list_reordering_flag_l0 = 0 \n"
            "dec_ref_pic_marking(): \n"
            "no_output_of_prior_pics_flag = 0 \n"
            "long_term_reference_flag = 0 \n"
            "slice_qp_delta = 0 \n");
}

TEST(H264Units, DelimitersAndFillerAreOneLineOpenOrClosed) {
  for (bool open : {false, true}) {
    EXPECT_EQ(Text(CH264HdrAccessUDElement(0x20, H264HdrAccessUD()), open), "0x00000020 H264 AUD \n");
    EXPECT_EQ(Text(CH264HdrFillerElement(0x30, H264HdrFiller()), open), "0x00000030 H264 Filler \n");
  }
}

// ---------------------------------------------------------------- the sets a slice was read with

// The slice descriptions of a parsed stream, open.
std::vector<std::string> SliceTexts(const ParsedStream& parsed) {
  std::vector<std::string> texts;
  for (const CH264HdrSliceElement* e : parsed.All<CH264HdrSliceElement>()) texts.push_back(Text(*e, true));
  return texts;
}

TEST(H264Context, ASliceKeepsTheSequenceParameterSetItWasReadWith) {
  H264HdrSeqParSet poc0 = build::MakeSeqParSet();
  H264HdrSeqParSet poc2 = poc0;
  poc2.pic_order_cnt_type = 2;
  const H264HdrPictParSet pps = build::MakePictParSet();
  H264HdrSlice first = build::MakeSlice(7);
  first.pic_order_cnt_lsb = 6;
  const H264HdrSlice second = build::MakeSlice(7);
  ParsedStream parsed(build::Join({build::SeqParSetBytes(poc0), build::PictParSetBytes(pps),
                                   build::SliceBytes(first, poc0, pps, 0x65), build::SeqParSetBytes(poc2),
                                   build::PictParSetBytes(pps), build::SliceBytes(second, poc2, pps, 0x65)}));
  const std::vector<std::string> texts = SliceTexts(parsed);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_TRUE(HasLine(texts[0], "pic_order_cnt_lsb = 6")) << texts[0];
  EXPECT_FALSE(HasLine(texts[1], "pic_order_cnt_lsb = 0")) << texts[1];
  // The later set is described as it is, the earlier one as it was.
  const auto sets = parsed.All<CH264HdrSeqParSetElement>();
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_TRUE(HasLine(Text(*sets[0], true), "pic_order_cnt_type = 0"));
  EXPECT_TRUE(HasLine(Text(*sets[1], true), "pic_order_cnt_type = 2"));
}

TEST(H264Context, APictureParameterSetChangedBetweenSlicesChangesOnlyTheLaterSlices) {
  const H264HdrSeqParSet sps = build::MakeSeqParSet();
  H264HdrPictParSet deblocking = build::MakePictParSet();
  H264HdrPictParSet plain = deblocking;
  plain.deblocking_filter_control_present_flag = 0;
  H264HdrSlice slice = build::MakeSlice(7);
  ParsedStream parsed(build::Join({build::SeqParSetBytes(sps), build::PictParSetBytes(deblocking),
                                   build::SliceBytes(slice, sps, deblocking, 0x65), build::PictParSetBytes(plain),
                                   build::SliceBytes(slice, sps, plain, 0x65)}));
  const std::vector<std::string> texts = SliceTexts(parsed);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_TRUE(HasLine(texts[0], "disable_deblocking_filter_idc = 0"));
  EXPECT_FALSE(HasLine(texts[1], "disable_deblocking_filter_idc = 0"));
  const auto slices = parsed.All<CH264HdrSliceElement>();
  EXPECT_EQ(slices[0]->PictParSet()->deblocking_filter_control_present_flag, 1);
  EXPECT_EQ(slices[1]->PictParSet()->deblocking_filter_control_present_flag, 0);
}

TEST(H264Context, SlicesNamingTwoPictureParameterSetsAreEachDescribedWithTheirOwn) {
  H264HdrSeqParSet main = build::MakeSeqParSet(0);
  H264HdrSeqParSet second = build::MakeSeqParSet(1);
  second.frame_mbs_only_flag = 0;
  const H264HdrPictParSet pps0 = build::MakePictParSet(0, 0);
  H264HdrPictParSet pps5 = build::MakePictParSet(5, 1);
  pps5.redundant_pic_cnt_present_flag = 1;
  H264HdrSlice a = build::MakeSlice(7, 0);
  H264HdrSlice b = build::MakeSlice(7, 5);
  b.redundant_pic_cnt = 2;
  ParsedStream parsed(build::Join({build::SeqParSetBytes(main), build::SeqParSetBytes(second),
                                   build::PictParSetBytes(pps0), build::PictParSetBytes(pps5),
                                   build::SliceBytes(a, main, pps0, 0x65), build::SliceBytes(b, second, pps5, 0x65),
                                   build::SliceBytes(a, main, pps0, 0x65)}));
  const std::vector<std::string> texts = SliceTexts(parsed);
  ASSERT_EQ(texts.size(), 3u);
  for (size_t i : {0u, 2u}) {
    EXPECT_FALSE(HasLine(texts[i], "field_pic_flag = 0")) << texts[i];
    EXPECT_FALSE(HasLine(texts[i], "redundant_pic_cnt = 0")) << texts[i];
  }
  EXPECT_TRUE(HasLine(texts[1], "field_pic_flag = 0")) << texts[1];
  EXPECT_TRUE(HasLine(texts[1], "redundant_pic_cnt = 2")) << texts[1];
  const auto slices = parsed.All<CH264HdrSliceElement>();
  EXPECT_EQ(slices[1]->SeqParSet()->seq_parameter_set_id, 1u);
  // Slices of one set share one context.
  EXPECT_EQ(slices[0]->context, slices[2]->context);
}

// ---------------------------------------------------------------- pictures against FFmpeg

class H264Pictures : public testing::TestWithParam<const char*> {};

TEST_P(H264Pictures, NumbersThePicturesFFmpegDecodesWithTheirTypes) {
  ParsedStream parsed(GetParam());
  const std::vector<std::string> inCodingOrder = test_support::PictureTypesInCodingOrder(GetParam());
  const auto slices = parsed.All<CH264HdrSliceElement>();
  ASSERT_FALSE(slices.empty());
  int64_t pictures = 0;
  for (const CH264HdrSliceElement* slice : slices) {
    ASSERT_TRUE(slice->pictureCount == pictures || slice->pictureCount == pictures + 1);
    if (slice->pictureCount == pictures) continue;
    pictures = slice->pictureCount;
    ASSERT_LE(pictures, static_cast<int64_t>(inCodingOrder.size()));
    const char* const kKinds[] = {"P", "B", "I", "P", "I"};  // SP and SI decode as P and I
    EXPECT_EQ(kKinds[slice->header.slice_type % 5], inCodingOrder[pictures - 1]) << "picture " << pictures - 1;
  }
  EXPECT_EQ(pictures, static_cast<int64_t>(inCodingOrder.size()));
  EXPECT_EQ(slices.front()->pictureCount, 1);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, H264Pictures,
                         testing::Values("es_h264.264", "es_h264_poc2.264", "es_h264_slices8.264",
                                         "es_h264_high422.264", "es_h264_interlaced.264", "es_h264_hrd.264",
                                         "es_h264_444.264", "es_h264_cavlc_id3.264", "ts_h264_aac.ts",
                                         "ts_h264_slices_hrd.ts", "m2ts_h264_ac3.m2ts"),
                         [](const auto& info) { return model_test::FixtureName(info.param); });

TEST(H264Pictures, SlicesOfOnePictureShareItsNumber) {
  ParsedStream parsed("es_h264_slices8.264");
  const auto slices = parsed.All<CH264HdrSliceElement>();
  ASSERT_EQ(slices.size(), 400u);
  for (size_t i = 0; i < slices.size(); ++i) EXPECT_EQ(slices[i]->pictureCount, static_cast<int64_t>(i / 8 + 1));
  EXPECT_NE(Text(*slices[8 * 2 + 5], false).find(" slice  # 2 \n"), std::string::npos);
}

// ---------------------------------------------------------------- carried in a program stream

// The bare stream in PES packets of stream 0xE0, each behind a pack header.
std::vector<uint8_t> InProgramStream(const std::vector<uint8_t>& es, size_t packet) {
  std::vector<uint8_t> file;
  int64_t scr = 0;
  for (size_t at = 0; at < es.size(); at += packet) {
    const std::vector<uint8_t> payload(es.begin() + static_cast<std::ptrdiff_t>(at),
                                       es.begin() + static_cast<std::ptrdiff_t>(std::min(es.size(), at + packet)));
    for (const auto& part : {spl_test::PackHeader(scr += 1000), spl_test::PesPacket(0xE0, payload)})
      file.insert(file.end(), part.begin(), part.end());
  }
  return file;
}

// Each element's text without its offset run.
std::vector<std::string> H264Texts(const ParsedStream& parsed) {
  std::vector<std::string> texts;
  for (int64_t i = 0; i < parsed.store.Count(); ++i) {
    const int32_t kind = parsed.store.GetKind(i);
    if (kind != kKindH264SeqParSet && kind != kKindH264PictParSet && kind != kKindH264SEI && kind != kKindH264Slice &&
        kind != kKindH264AccessUD && kind != kKindH264Filler)
      continue;
    texts.push_back(Text(*parsed.store.GetElement(i), true).substr(11));
  }
  return texts;
}

TEST(H264InProgramStream, DescribesEveryUnitAsTheBareStreamDoes) {
  for (const char* fixture : {"es_h264_hrd.264", "es_h264_interlaced.264"}) {
    const std::vector<uint8_t> es = test_support::ReadTestData(fixture);
    ParsedStream bare(es);
    ParsedStream carried(InProgramStream(es, 1500));
    const std::vector<std::string> expected = H264Texts(bare);
    ASSERT_GT(expected.size(), 100u);
    EXPECT_EQ(H264Texts(carried), expected) << fixture;
  }
}

TEST(H264InTransportStream, DescribesEveryUnitAsTheBareStreamOfTheSameBytes) {
  ParsedStream bare("es_h264_hrd.264");
  ParsedStream carried("ts_h264_slices_hrd.ts");
  const std::vector<std::string> expected = H264Texts(bare);
  ASSERT_EQ(expected.size(), 316u);
  EXPECT_EQ(H264Texts(carried), expected);
}

}  // namespace
