// H.264 elements from the committed streams: their exact texts, colours and
// indents, closed and open, also of headers built to show the rarer branches.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analyser/model/element_kind.h"
#include "analyser/model/h264_elements.h"
#include "analyser/model/tests/golden_text.h"
#include "analyser/model/tests/parsed_stream.h"
#include "spl/tests/h264_builder.h"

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

// Open text of the first picture parameter set in es_h264.264; the slice rows below follow from
// its values. entropy_coding_mode_flag = 1 gives the P and B slices a cabac_init_idc line, and
// weighted_pred_flag = 1 gives the P slice its pred_weight_table. weighted_bipred_idc = 2 is
// implicit weighting, so the B slice has no such table. The starting QP is 26 - 3 = 23, to which a
// slice adds slice_qp_delta: 26 for the IDR slice, 27 for the P slice and 34 for the B slice.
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

// The index counts elements of every kind from the start of the stream: in es_h264.264 the
// parameter sets are 0 and 1, the SEI 2 and the slices 3 to 5. The eight hex digits that open each
// text are the element's position, so re-encoding a fixture can move them even when the fields
// stay equal. Rows without an open text, the user data SEI and the access unit delimiter, expect
// the same text in both states. gtest builds test names from the row names, so these must be
// unique and hold no blanks.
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

// The stream's HRD values fit together, which helps when checking a changed fixture. The rate is
// (15624 + 1) * 2^(6 + 0) = 1,000,000 bits per second and the buffer (15624 + 1) * 2^(4 + 3) =
// 2,000,000 bits, so the buffer holds two seconds. The buffering period SEI of the same stream
// agrees: 161999 + 18001 = 180000 ticks of the 90 kHz clock.
TEST(H264Golden, HrdSequenceParameterSetShowsItsNalRecord) {
  ParsedStream parsed("es_h264_hrd.264");
  const CSyntaxElement* sps = parsed.NthOfKind(kKindH264SeqParSet, 0);
  ASSERT_NE(sps, nullptr);
  const std::string text = Text(*sps, true);
  EXPECT_NE(text.find("level_idc = 20 \n"), std::string::npos);
  // One long search string, not three short ones, proves that the HRD block sits directly between
  // the timing fields and the bitstream restriction. The std::string in front is needed because
  // kNalHrdVuiTail is a pointer, which the compiler can't join to a neighbouring literal.
  EXPECT_NE(text.find(std::string("fixed_frame_rate_flag = 0 \n") + kNalHrdVuiTail + "bitstream_restriction_flag = 1 \n"),
            std::string::npos)
      << text;
}

// profile_idc 244 carries the chroma fields as the first High profiles do.
TEST(H264Golden, High444PredictiveShowsItsChromaFieldsUnderAnUnknownName) {
  // The name lookup and the choice of chroma fields are separate: 244 has no name here yet still
  // gets the chroma lines.
  ParsedStream parsed("es_h264_444.264");
  const CSyntaxElement* sps = parsed.NthOfKind(kKindH264SeqParSet, 0);
  ASSERT_NE(sps, nullptr);
  // Layout writes each run as [indent colour]text, so this pins level and colour along with the
  // words. The two lines are searched as one string, which also fixes that nothing comes between
  // the profile and the first constraint flag.
  EXPECT_NE(Layout(*sps, true).find("[7 0x568442]profile_idc = 244 (Unknown)\n"
                                    "[7 0x568442]constraint_set0_flag = 0\n"),
            std::string::npos);
  // residue_transform_flag is present only when chroma_format_idc is 3, so it stands one level
  // below that field, at 9. The streams with chroma_format_idc = 1 go straight on to
  // bit_depth_luma_minus8, as kHighSeqParSet shows.
  EXPECT_NE(Layout(*sps, true).find("[7 0x568442]seq_parameter_set_id = 0\n"
                                    "[8 0x568442]chroma_format_idc = 3\n"
                                    "[9 0x568442]residue_transform_flag = 0\n"
                                    "[8 0x568442]bit_depth_luma_minus8 = 0\n"),
            std::string::npos);
}

// ---------------------------------------------------------------- colours and indents

TEST(H264Layout, SequenceParameterSetColoursVuiAndHrdApartAndIndentsByLevel) {
  // This stream has both a VUI and a NAL HRD record, so one description covers the three nested
  // blocks and their colours.
  ParsedStream parsed("es_h264_hrd.264");
  const CSyntaxElement* sps = parsed.NthOfKind(kKindH264SeqParSet, 0);
  ASSERT_NE(sps, nullptr);
  const std::string layout = Layout(*sps, true);
  // Cuts out the first two lines: the inner find gives the end of the title, the outer one the end
  // of the line after it, and the + 1 keeps that newline. The title line is two runs at indent 0,
  // the position in black and the name in the set's colour; fields start at level 7.
  EXPECT_EQ(layout.substr(0, layout.find('\n', layout.find('\n') + 1) + 1),
            "[0 0x000000]0x00000006[0 0x568442]H264 Sequence Parameter Set\n"
            "[7 0x568442]profile_idc = 100 (PROFILE_IDC_High)\n");
  // The heading stays on the level of the flag that announces it, 7, but changes colour. The
  // fields below it move to 8 and take a third colour, and a field that depends on another one,
  // such as aspect_ratio_idc, moves down once more to 9.
  EXPECT_NE(layout.find("[7 0x568442]vui_parameters_present_flag = 1\n"
                        "[7 0x4614D2]vui_parameters():\n"
                        "[8 0x46A078]aspect_ratio_info_present_flag = 1\n"
                        "[9 0x46A078]aspect_ratio_idc = 1\n"),
            std::string::npos);
  // The HRD heading shares the VUI heading's colour, while its fields have their own. One buffer
  // entry is a single line of three runs: the first carries the indent 9, the others have 0
  // because they continue the line. Giving them an indent as well would push the text apart in the
  // middle of the line.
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
  // After the HRD block the description must return to the VUI's colour and level. An indent or
  // colour left over from the nested block would show up here.
  EXPECT_NE(layout.find("[8 0x46A078]bitstream_restriction_flag = 1\n"
                        "[9 0x46A078]motion_vectors_over_pic_boundaries_flag = 1\n"),
            std::string::npos);
}

// Built by hand to reach the colour description. Each inner block depends on the flag outside it,
// so three presence flags are set: the VUI, the video signal type and the colour description.
// Without the first two the fields further in would not be listed, whatever values they hold.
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
  // The levels follow the flags: 8 for the signal type flag, 9 for its fields, 10 for the three
  // colour values. matrix_coefficients alone has a different colour, and the chroma_loc_info line
  // after it proves that the change lasts for one line and that the level drops from 10 back to 8.
  // Fields the test leaves unset, such as video_full_range_flag, are still listed, as 0.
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
  // NthOfKind counts from zero within the kind, so 1 is the second slice. It is the same element
  // as the WeightedPSlice row, which finds it as index 4 of the whole store; a change to its lines
  // has to be made in both places.
  const CSyntaxElement* slice = parsed.NthOfKind(kKindH264Slice, 1);
  ASSERT_NE(slice, nullptr);
  // The whole layout is compared, so an extra, missing or moved line fails. The title has three
  // runs, with the slice number coloured apart from the slice type. Slice fields start at level 6,
  // one less than those of the parameter sets, and fields present only under a condition go
  // deeper: the override flag is at 7 and the count it enables at 8. Each of the three
  // sub-headings shares its colour with its own fields, and cabac_init_idc after them is back in
  // the plain slice colour.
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

// The colour values read as blue, green, red from the high byte down, the order of a Windows
// COLORREF: 0x00C8C8 is then yellow, where red-first order would make it cyan. By the same reading
// 0x0000FF, used for picture parameter sets, is red.
TEST(H264Layout, SeiNamesAndDetailsAreYellowAtTheirLevels) {
  ParsedStream parsed("es_h264_hrd.264");
  const CSyntaxElement* sei = parsed.NthOfKind(kKindH264SEI, 0);
  ASSERT_NE(sei, nullptr);
  // The title and the type name share the brighter yellow, and the decoded details use the darker
  // 0x00ACAC. The parameter set id stays on the name's level, 7, and the delays go to 8. A delay
  // and its offset form one run, unlike an HRD entry in the sequence parameter set, which is split
  // into three.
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
  // The set starts at 0x2E and the buffering period SEI follows at 0x37, so it takes up nine bytes
  // with its start code.
  EXPECT_EQ(layout.substr(0, layout.find('\n') + 1), "[0 0x000000]0x0000002E[0 0x0000FF]H264 Picture Parameter Set\n");
  // Walks the remaining lines and compares the first 12 characters of each, the exact length of
  // the prefix "[7 0x0000FF]". The step relies on every line ending in a newline, the last one
  // too: the final find then lands on the last character and at becomes layout.size(). A single
  // level fits this set because it has one slice group; with more, the map type lines would sit at
  // 8 and 9.
  for (size_t at = layout.find('\n') + 1; at < layout.size(); at = layout.find('\n', at) + 1)
    EXPECT_EQ(layout.substr(at, 12), "[7 0x0000FF]");
  // A delimiter is its title alone, open or closed. This one is the first element of the stream,
  // at position 0; its six bytes are why the sequence parameter set in the test above starts at
  // 0x00000006.
  EXPECT_EQ(Layout(*parsed.NthOfKind(kKindH264AccessUD, 0), true), "[0 0x000000]0x00000000[0 0x00C8C8]H264 AUD\n");
  // The filler element is built directly, so the first constructor argument is what appears as the
  // position: 0x40 becomes 0x00000040. It shares the yellow of the SEI and delimiter titles.
  EXPECT_EQ(Layout(CH264HdrFillerElement(0x40, H264HdrFiller()), true), "[0 0x000000]0x00000040[0 0x00C8C8]H264 Filler\n");
}

}  // namespace
