// The VOS, VOL, GOV, VOP and H.263 picture header dumps over records built
// by hand, and how the view makes, refreshes and removes their blocks.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "mainprog/views/mpeg4/tests/mpeg4_view_harness.h"
#include "mainprog/views/tree/tests/tree_rendering.h"

namespace {

using namespace mpeg4_view_test;

// The rendered tree's lines without their indentation.
std::vector<std::string> Lines(const HeaderTreeTarget& tree) {
  std::vector<std::string> lines;
  std::istringstream in(RenderTree(tree));
  // Each rendered line must hold a character other than a space: on an empty or blank one
  // find_first_not_of gives npos, and substr would throw std::out_of_range.
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find_first_not_of(' ')));
  return lines;
}

// Compares whole lines, so the trailing marks count: "quarter_sample = na" does not match
// "quarter_sample = na (grey)". Neither the place of a line nor how often it occurs is checked.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Fetches and renders one frame with a rig and a tree of its own, so nothing carries over between
// calls. The checks are EXPECT because the ASSERT macros return without a value and can't be used
// in a function that returns a string. If a step fails, the text of whatever the tree then holds
// still comes back.
std::string Shown(BuiltFrame& frame) {
  ViewRig rig;
  EXPECT_EQ(rig.Show(frame), S_OK);
  HeaderTreeTarget tree(kWindowText, kGreyText);
  EXPECT_EQ(rig.view.FillHeadersTree(&tree), S_OK);
  return RenderTree(tree);
}

// An MPEG-4 picture with every header: Advanced Simple level 5, a verid 2
// layer of 352 × 288, a GOV and a P-VOP.
void Mpeg4Headers(DecodedFrameInfo& i) {
  // The flags vos_seen, gov_seen, vol.filled and vop.filled decide which blocks the dump makes;
  // the other fields fill them. Fields not set here show as 0 in the full dump, such as interlaced
  // and scalability.
  i.vos_seen = 1;
  // 0xF5 is 245, the decimal number that the dump prints before the profile name.
  i.profile_and_level_indication = 0xF5;
  i.vol.filled = 1;
  i.vol.start_code = 0x120;
  i.vol.video_object_type_indication = 17;
  i.vol.is_object_layer_identifier = 1;
  // Verid 2 opens both quarter_sample and the newpred block. Cases that need either of them closed
  // change this field.
  i.vol.video_object_layer_verid = 2;
  i.vol.video_object_layer_priority = 1;
  i.vol.aspect_ratio_info = 1;
  i.vol.vop_time_increment_resolution = 25;
  i.vol.width = 352;
  i.vol.height = 288;
  i.vol.obmc_disable = 1;
  i.vol.resync_marker_disable = 1;
  i.gov_seen = 1;
  // Seconds are in the low six bits, then comes the marker bit, and minutes start at bit 7. So 128
  // + 64 + 5 gives 197, which the dump shows as 00:01:05.
  i.gov_time_code = (1 << 7) | (1 << 6) | 5;
  i.closed_gov = 1;
  i.vop.filled = 1;
  // Type 1 is a P picture: vop_rounding_type and vop_fcode_forward carry values, while
  // vop_fcode_backward is grey.
  i.vop.vop_coding_type = 1;
  i.vop.vop_time_increment = 3;
  i.vop.vop_coded = 1;
  i.vop.vop_rounding_type = 1;
  i.vop.intra_dc_vlc_thr = 0;
  i.vop.vop_quant = 4;
  i.vop.vop_fcode_forward = 2;
}

// Compares the whole text, so order, indentation, bold and grey are all pinned down. A branch the
// record doesn't take stays in the tree, grey and with "na" for its values, so the shape of a
// block does not depend on the stream. Any new, moved or renamed item needs a change here.
TEST(Mpeg4Dumps, TheFourMpeg4BlocksInFull) {
  BuiltFrame frame(1, 1);
  Mpeg4Headers(frame.info);
  const std::string text = Shown(frame);
  EXPECT_EQ(text,
            "VisualObjectSequence() { [b]\n"
            "  visual_object_sequence_start_code = 000001B0\n"
            "  profile_and_level_indication = 245 (Advanced Simple Profile/Level 5)\n"
            "  } [b]\n"
            "VideoObjectLayer() { [b]\n"
            "  video_object_layer_start_code = 0x000120\n"
            "  short_video_header = 0\n"
            "  random_accessible_vol = 0 (false)\n"
            "  video_object_type_indication = 17 (Advanced Simple)\n"
            "  if (video_object_type_indication == \"Fine Granularity Scalable\"){ [b]\n"
            "  } else { [b]\n"
            "    is_object_layer_identifier = 1 (true)\n"
            "    if (is_object_layer_identifier){ [b]\n"
            "      video_object_layer_verid = 2 (Object type listed in Table V2-39)\n"
            "      video_object_layer_priority = 1\n"
            "      } [b]\n"
            "    aspect_ratio_info = 1 (1:1 (Square))\n"
            "    if (aspect_ratio_info == \"extended_PAR\"){ [b] (grey)\n"
            "      par_width = na (grey)\n"
            "      par_height = na (grey)\n"
            "      } [b] (grey)\n"
            "    vol_control_parameters = 0 (false)\n"
            "    if (vol_control_parameters){ [b] (grey)\n"
            "      chroma_format = na (grey)\n"
            "      low_delay = na (grey)\n"
            "      vbv_parameters = na (grey)\n"
            "      if (vbv_parameters){ [b] (grey)\n"
            "        first_half_bit_rate = na (grey)\n"
            "        latter_half_bit_rate = na (grey)\n"
            "        first_half_vbv_buffer_size = na (grey)\n"
            "        latter_half_vbv_buffer_size = na (grey)\n"
            "        first_half_vbv_occupancy = na (grey)\n"
            "        latter_half_vbv_occupancy = na (grey)\n"
            "        } [b] (grey)\n"
            "      } [b] (grey)\n"
            "    video_object_layer_shape = 0 (rectangular)\n"
            "    vop_time_increment_resolution = 25\n"
            "    fixed_vop_rate = 0 (false)\n"
            "    if (fixed_vop_rate) [b] (grey)\n"
            "      fixed_vop_time_increment = na (grey)\n"
            "    if (video_object_layer_shape != \"binary only\"){ [b]\n"
            "      if (video_object_layer_shape == \"rectangular\"){ [b]\n"
            "        video_object_layer_width = 352\n"
            "        video_object_layer_height = 288\n"
            "        } [b]\n"
            "      interlaced = 0 (false)\n"
            "      obmc_disable = 1 (true)\n"
            "      if (video_object_layer_verid == \"0001\") [b]\n"
            "        sprite_enable = 0 (sprite not used)\n"
            "      if (sprite_enable == \"static\" || sprite_enable == \"GMC\"){ [b] (grey)\n"
            "        if (sprite_enable != \"GMC\"){ [b] (grey)\n"
            "          sprite_width = na (grey)\n"
            "          sprite_height = na (grey)\n"
            "          sprite_left_coordinate = na (grey)\n"
            "          sprite_top_coordinate = na (grey)\n"
            "          } [b] (grey)\n"
            "        no_of_sprite_warping_points = na (grey)\n"
            "        sprite_warping_accuracy = na (grey)\n"
            "        sprite_brightness_change = na (grey)\n"
            "        if (sprite_enable != \"GMC\") [b] (grey)\n"
            "          low_latency_sprite_enable = na (grey)\n"
            "        } [b] (grey)\n"
            "      not_8_bit = 0 (false)\n"
            "      if (not_8_ bit){ [b] (grey)\n"
            "        quant_precision = na (grey)\n"
            "        bits_per_pixel = na (grey)\n"
            "        } [b] (grey)\n"
            "      quant_type = 0\n"
            "      if (quant_type){ [b] (grey)\n"
            "        load_intra_quant_mat = na (grey)\n"
            "        if (load_intra_quant_mat) [b] (grey)\n"
            + [] {
                // The 64 matrix lines are built in a loop, with the index padded to two digits: 5
                // gives [05] and 12 gives [12]. Here quant_type is 0, so the whole matrix is "na".
                std::string m;
                for (int i = 0; i < 64; ++i) m += "          intra_quant_mat[" + std::string(i < 10 ? "0" : "") +
                                                 std::to_string(i) + "] = na (grey)\n";
                return m;
              }() +
            "        load_nonintra_quant_mat = na (grey)\n"
            "        if (load_nonintra_quant_mat) [b] (grey)\n"
            + [] {
                // The second matrix has the same 64 lines under its own load flag, which is why
                // the text can't be shared with the first.
                std::string m;
                for (int i = 0; i < 64; ++i) m += "          nonintra_quant_mat[" + std::string(i < 10 ? "0" : "") +
                                                 std::to_string(i) + "] = na (grey)\n";
                return m;
              }() +
            "        } [b] (grey)\n"
            "      if (video_object_layer_verid != \"0001\") [b]\n"
            "        quarter_sample = 0 (false)\n"
            "      complexity_estimation_disable = 0 (false)\n"
            "      resync_marker_disable = 1 (true)\n"
            "      data_partitioned = 0 (false)\n"
            "      if(data_partitioned) [b] (grey)\n"
            "        reversible_vlc = na (grey)\n"
            "      if (video_object_layer_verid != \"0001\"){ [b]\n"
            "        newpred_enable = 0 (false)\n"
            "        if (newpred_enable){ [b] (grey)\n"
            "          requested_upstream_message_type = na (grey)\n"
            "          newpred_segment_type = na (grey)\n"
            "          } [b] (grey)\n"
            "        reduced_resolution_vop_enable = 0 (false)\n"
            "        } [b]\n"
            "      scalability = 0 (false)\n"
            "    } [b]\n"
            "  } [b]\n"
            "Group_of_VideoObjectPlane() { [b]\n"
            "  group_of_vop_start_code = 000001B3\n"
            "  time_code = 197 (00:01:05)\n"
            "  closed_gov = 1 (true)\n"
            "  broken_link = 0 (false)\n"
            "  } [b]\n"
            "VideoObjectPlane() { [b]\n"
            "  vop_start_code = 000001B6\n"
            "  vop_coding_type = 1 ((P) predictive-coded)\n"
            "  do { [b]\n"
            "    modulo_time_base = 0\n"
            "    } while (modulo_time_base != \"0\") [b]\n"
            "  vop_time_increment = 3\n"
            "  vop_coded = 1 (true)\n"
            "  if ((video_object_layer_shape != \"binary only\") && (vop_coding_type == \"P\" || (vop_coding_type == "
            "\"S\" && sprite_enable == \"GMC\"))) [b]\n"
            "    vop_rounding_type = 1 (true)\n"
            "  if ((reduced_resolution_vop_enable) && (video_object_layer_shape == \"rectangular\") && "
            "((vop_coding_type == \"P\") || (vop_coding_type == \"I\"))) [b] (grey)\n"
            "    vop_reduced_resolution = na (grey)\n"
            "  if (video_object_layer_shape != \"binary only\"){ [b]\n"
            "    intra_dc_vlc_thr = 0 (Use Intra DC VLC for entire VOP)\n"
            "    if (interlaced){ [b] (grey)\n"
            "      top_field_first = na (grey)\n"
            "      alternate_vertical_scan_flag = na (grey)\n"
            "      } [b] (grey)\n"
            "    } [b]\n"
            "  if (video_object_layer_shape != \"binary only\"){ [b]\n"
            "    vop_quant = 4\n"
            "    if (vop_coding_type != \"I\") [b]\n"
            "      vop_fcode_forward = 2\n"
            "    if (vop_coding_type == \"B\") [b] (grey)\n"
            "      vop_fcode_backward = na (grey)\n"
            "    } [b]\n"
            "  } [b]\n");
}

// One change to the standard record and the lines it must lead to. The name ends up in the test's
// name, so it must be unique and made of letters, digits and underscores.
struct DumpCase {
  const char* what;
  // Runs after Mpeg4Headers, so a case states just the fields in which it differs from that
  // record.
  std::function<void(DecodedFrameInfo&)> set;
  std::vector<std::string> lines;  // each must be in the tree, indentation left out
};

class Mpeg4DumpCases : public testing::TestWithParam<DumpCase> {};

// The order matters: the standard headers first, then the case's change, then the fetch, since the
// view works from its own copy and would not see a later change. Fetch and fill are ASSERTs
// because the line checks mean nothing without a filled tree.
TEST_P(Mpeg4DumpCases, ShowTheirLines) {
  ViewRig rig;
  BuiltFrame frame(1, 1);
  Mpeg4Headers(frame.info);
  GetParam().set(frame.info);
  ASSERT_EQ(rig.Show(frame), S_OK);
  HeaderTreeTarget tree(kWindowText, kGreyText);
  ASSERT_EQ(rig.view.FillHeadersTree(&tree), S_OK);
  const std::vector<std::string> lines = Lines(tree);
  // EXPECT lets the loop go on after a missing line, so one run reports each line that is absent,
  // together with the rendered tree.
  for (const std::string& line : GetParam().lines) EXPECT_TRUE(Has(lines, line)) << line << "\n" << RenderTree(tree);
}

// Turns the standard MPEG-4 record into an H.263 picture with the extended picture type. It must
// run after Mpeg4Headers, whose flags it clears, and before a case sets its own H.263 fields,
// which it would otherwise overwrite.
void H263Plus(DecodedFrameInfo& i) {
  // vol.filled is left at 1 on purpose of the later checks: the VideoObjectLayer block stays next
  // to the H.263 one.
  i.vos_seen = i.gov_seen = i.vop.filled = 0;
  i.short_header.filled = 1;
  i.short_header.plusptype = 1;
  i.short_header.source_format = 6;
  // The dump adds one to the width code and multiplies by four: 79 gives 320. The height code is
  // multiplied without the one: 60 gives 240.
  i.short_header.picture_width_indication = 79;
  i.short_header.picture_height_indication = 60;
  i.short_header.pixel_aspect_ratio = 1;
  i.short_header.picture_coding_type = 1;
}

// Each case sets a field that opens or closes a branch, or a value at or beyond the end of a name
// table. Where a branch closes, the expected lines are grey with "na", even if the record still
// holds a number for them.
INSTANTIATE_TEST_SUITE_P(
    Records, Mpeg4DumpCases,
    testing::Values(
        DumpCase{"verid_1", [](auto& i) { i.vol.video_object_layer_verid = 1; },
                 {"if (video_object_layer_verid != \"0001\") [b] (grey)", "quarter_sample = na (grey)",
                  "newpred_enable = na (grey)", "reduced_resolution_vop_enable = na (grey)"}},
        DumpCase{"verid_4",
                 [](auto& i) {
                   // Verid 4 separates two groups that verid 2 opens together: the newpred fields
                   // show their values while quarter_sample is grey.
                   i.vol.video_object_layer_verid = 4;
                   i.vol.newpred_enable = 1;
                   // newpred_segment_type is not set, and its expected "0 (false)" shows that an
                   // open branch prints a zero as a value and not as "na".
                   i.vol.requested_upstream_message_type = 2;
                 },
                 {"video_object_layer_verid = 4 (Object type listed in Table AMD3-40)", "quarter_sample = na (grey)",
                  "newpred_enable = 1 (true)", "requested_upstream_message_type = 2",
                  "newpred_segment_type = 0 (false)"}},
        DumpCase{"verid_2_quarter_sample", [](auto& i) { i.vol.quarter_sample = 1; }, {"quarter_sample = 1 (true)"}},
        DumpCase{"verid_out_of_table", [](auto& i) { i.vol.video_object_layer_verid = 200; },
                 {"video_object_layer_verid = 200 (error)"}},
        DumpCase{"no_layer_identifier",
                 [](auto& i) { i.vol.is_object_layer_identifier = 0; },
                 {"video_object_layer_verid = na (grey)", "video_object_layer_priority = na (grey)"}},
        DumpCase{"object_type_19", [](auto& i) { i.vol.video_object_type_indication = 19; },
                 {"video_object_type_indication = 19 (Reserved)"}},
        DumpCase{"gmc_five_points",
                 [](auto& i) {
                   // GMC opens the warping fields but not the sprite's size and position or
                   // low_latency_sprite_enable, which need a static sprite.
                   i.vol.sprite_enable = 2;
                   i.vol.no_of_sprite_warping_points = 5;
                   // 3 is the last accuracy with a name, 1/16 pixel; the static sprite case goes
                   // one further, to 4, and expects "error".
                   i.vol.sprite_warping_accuracy = 3;
                 },
                 {"sprite_enable = 2 (GMC (Global Motion Compensation))",
                  "no_of_sprite_warping_points = 5 (Reserved)", "sprite_warping_accuracy = 3 (1/16 pixel)",
                  "sprite_width = na (grey)", "low_latency_sprite_enable = na (grey)"}},
        DumpCase{"static_sprite",
                 [](auto& i) {
                   i.vol.sprite_enable = 1;
                   // Element 0 is shown as the width and element 3 as the top coordinate. Setting
                   // the two ends with different values catches a shifted index, and 65535 would
                   // come out as -1 if it were read as a signed 16-bit number.
                   i.vol.sprite_dimensions[0] = 65535;
                   i.vol.sprite_dimensions[3] = 7;
                   i.vol.sprite_warping_accuracy = 4;
                 },
                 {"sprite_width = 65535", "sprite_top_coordinate = 7", "sprite_warping_accuracy = 4 (error)",
                  "low_latency_sprite_enable = 0"}},
        DumpCase{"extended_par_and_vbv",
                 [](auto& i) {
                   // 15 is the value that opens par_width and par_height; the standard record's 1
                   // leaves them grey.
                   i.vol.aspect_ratio_info = 15;
                   i.vol.par_width = 16;
                   i.vol.par_height = 11;
                   i.vol.vol_control_parameters = 1;
                   i.vol.chroma_format = 1;
                   // The vbv fields are nested, so they need this flag as well as
                   // vol_control_parameters.
                   i.vol.vbv_parameters = 1;
                   // Just one of the six vbv fields is given a value, so a line that read a
                   // neighbouring field would not show 3.
                   i.vol.latter_half_vbv_buffer_size = 3;
                 },
                 {"aspect_ratio_info = 15 (extended PAR)", "par_width = 16", "par_height = 11",
                  "chroma_format = 1 (4:2:0)", "latter_half_vbv_buffer_size = 3", "if (vbv_parameters){ [b]"}},
        DumpCase{"quant_matrices",
                 [](auto& i) {
                   // The matrices need two flags: quant_type opens the group and each load flag
                   // opens its own matrix. With the second load flag at 0, nonintra_quant_mat
                   // stays "na" although the group is open.
                   i.vol.quant_type = 1;
                   i.vol.load_intra_quant_mat = 1;
                   // Each entry gets a different value, so the order is checked too: entry 0 is 8
                   // and entry 63 is 8 + 63 = 71.
                   for (int k = 0; k < 64; ++k) i.vol.intra_quant_mat[k] = uint8_t(8 + k);
                 },
                 {"intra_quant_mat[00] = 8", "intra_quant_mat[63] = 71", "nonintra_quant_mat[00] = na (grey)",
                  "load_nonintra_quant_mat = 0 (false)"}},
        DumpCase{"gov_every_bit", [](auto& i) { i.gov_time_code = 0xFFFFFFFF; }, {"time_code = -1 (31:63:63)"}},
        DumpCase{"b_vop",
                 [](auto& i) {
                   // Type 2 is a B picture, which swaps two branches of the standard P record: the
                   // backward code gets a value and the rounding type turns grey.
                   i.vop.vop_coding_type = 2;
                   i.vop.vop_fcode_backward = 3;
                 },
                 {"vop_fcode_backward = 3", "vop_rounding_type = na (grey)"}},
        DumpCase{"s_vop_gmc",
                 [](auto& i) {
                   i.vop.vop_coding_type = 3;
                   // The sprite mode is set in the VOP's own record and not in the layer's. The
                   // rounding type of an S picture depends on this copy, so setting
                   // vol.sprite_enable instead would not test the same thing.
                   i.vop.sprite_enable = 2;
                 },
                 {"vop_coding_type = 3 ((S) sprite)", "vop_rounding_type = 1 (true)"}},
        DumpCase{"vop_binary_only",
                 [](auto& i) { i.vop.video_object_layer_shape = 2; },
                 {"vop_quant = na (grey)", "intra_dc_vlc_thr = na (grey)", "vop_rounding_type = na (grey)"}},
        DumpCase{"vop_type_out_of_table", [](auto& i) { i.vop.vop_coding_type = 9; }, {"vop_coding_type = 9 (error)"}},
        DumpCase{"h263_baseline",
                 [](auto& i) {
                   H263Plus(i);
                   // H263Plus has already set a size, an aspect ratio and a coding type. With
                   // plusptype back at 0 the lines expected here are grey all the same, which
                   // shows that the flag closes the group whatever its fields hold.
                   i.short_header.plusptype = 0;
                   i.short_header.source_format = 2;
                 },
                 {"source_format = 2 (QCIF)", "if (pplustype) { [b] (grey)", "custom_pcf = na (grey)",
                  "sac = na (grey)", "rounding_control = na (grey)", "if (source_format == 0x07) { [b] (grey)",
                  "PWI = na (grey)", "clock_divizor = na (grey)", "DB_quant = na (grey)"}},
        DumpCase{"h263_custom_clock",
                 [](auto& i) {
                   H263Plus(i);
                   i.short_header.custom_pcf = 1;
                   i.short_header.clock_conversion_code = 1;
                   // H.263 gives the custom clock as 1800000 / (divisor × conversion factor). Here
                   // 1800000 / (60 × 1001) is 29.97, shown as 29 without its fraction.
                   i.short_header.clock_divisor = 60;
                 },
                 {"custom_pcf = 1 (29)", "clock_conversion_code = 1 (1001)", "clock_divizor = 60",
                  "PWI = 79 (320)", "PHI = 60 (240)", "ext_par = 1 (1:1 (Square))", "ext_parX = na (grey)",
                  "source_format = 6 (reserved)"}},
        DumpCase{"h263_clock_divisor_0",
                 [](auto& i) {
                   H263Plus(i);
                   // The divisor stays 0, and the frequency is shown as 0 instead of being divided
                   // out. Conversion code 0 stands for the factor 1000, as code 1 does for 1001.
                   i.short_header.custom_pcf = 1;
                 },
                 {"custom_pcf = 1 (0)", "clock_conversion_code = 0 (1000)"}},
        DumpCase{"h263_extended_ptype_unsized",
                 [](auto& i) {
                   H263Plus(i);
                   // Format 7 with both sizes at 0 leaves the size block grey, while the custom
                   // clock case shows sizes with format 6. So the block follows the stored size,
                   // despite the condition in its title.
                   i.short_header.source_format = 7;
                   i.short_header.picture_width_indication = 0;
                   i.short_header.picture_height_indication = 0;
                 },
                 {"source_format = 7 (extended PTYPE)", "PWI = na (grey)", "if (source_format == 0x07) { [b] (grey)"}},
        DumpCase{"h263_extended_par_pb",
                 [](auto& i) {
                   H263Plus(i);
                   i.short_header.source_format = 7;
                   i.short_header.pixel_aspect_ratio = 15;
                   // Only the width is given; the height must then show as 0 and not "na", because
                   // ratio 15 opens both lines.
                   i.short_header.epar_width = 8;
                   // Type 2, the improved PB-frame, is what gives DB_quant a value; without it
                   // dbquant would not be shown.
                   i.short_header.picture_coding_type = 2;
                   i.short_header.dbquant = 2;
                 },
                 {"ext_par = 15 (Extended PAR)", "ext_parX = 8", "ext_parY = 0", "DB_quant = 2",
                  "pic_coding_type = 2 (Improved PB-frame)"}},
        DumpCase{"h263_type_3",
                 [](auto& i) {
                   H263Plus(i);
                   // 3 has no name in the table for picture types, so the dump keeps the number
                   // and adds "error".
                   i.short_header.picture_coding_type = 3;
                 },
                 {"pic_coding_type = 3 (error)"}}),
    [](const auto& info) { return std::string(info.param.what); });

// One view and one tree go through a series of pictures, so each step starts from the blocks the
// last one left. The steps can't be reordered: each expected list depends on those before it, and
// the record is changed in place.
TEST(Mpeg4Dumps, BlocksComeAndGoWithTheirHeaders) {
  ViewRig rig;
  HeaderTreeTarget tree(kWindowText, kGreyText);
  // Nothing has been fetched yet, so even a good tree is refused.
  EXPECT_EQ(rig.view.FillHeadersTree(&tree), E_POINTER);
  // Takes the names of the top-level items in tree order, which checks both which blocks exist and
  // where they stand.
  auto roots = [&] {
    std::vector<std::string> names;
    for (TreeHandle h : tree.RootItems()) names.push_back(tree.Find(h)->name);
    return names;
  };

  // A VOP picture without a GOV; the GOV that comes later goes below it.
  BuiltFrame frame(1, 1);
  Mpeg4Headers(frame.info);
  frame.info.gov_seen = 0;
  ASSERT_EQ(rig.Show(frame), S_OK);
  // A picture is present here, so the result can only come from the null tree.
  EXPECT_EQ(rig.view.FillHeadersTree(nullptr), E_POINTER);
  ASSERT_EQ(rig.view.FillHeadersTree(&tree), S_OK);
  EXPECT_EQ(roots(), (std::vector<std::string>{"VisualObjectSequence() {", "VideoObjectLayer() {",
                                               "VideoObjectPlane() {"}));
  frame.info.gov_seen = 1;
  ASSERT_EQ(rig.Show(frame), S_OK);
  ASSERT_EQ(rig.view.FillHeadersTree(&tree), S_OK);
  // The blocks already in the tree keep their places and the new one is appended. In a tree filled
  // at once, as in the full dump, the GOV stands above the VOP.
  EXPECT_EQ(roots(), (std::vector<std::string>{"VisualObjectSequence() {", "VideoObjectLayer() {",
                                               "VideoObjectPlane() {", "Group_of_VideoObjectPlane() {"}));

  // A short-header picture: the engine clears VOS, GOV and VOP.
  H263Plus(frame.info);
  ASSERT_EQ(rig.Show(frame), S_OK);
  ASSERT_EQ(rig.view.FillHeadersTree(&tree), S_OK);
  // The layer's block survives because vol.filled is still 1, while the three blocks whose flags
  // were cleared are gone.
  EXPECT_EQ(roots(), (std::vector<std::string>{"VideoObjectLayer() {", "H263PictureHeaderInfo() {"}));

  // An MPEG-4 picture again: the H.263 block goes.
  frame.info.short_header.filled = 0;
  frame.info.vop.filled = 1;
  ASSERT_EQ(rig.Show(frame), S_OK);
  ASSERT_EQ(rig.view.FillHeadersTree(&tree), S_OK);
  // Only the VOP flag was set again. The VOS and GOV flags are still 0 from H263Plus, so those
  // blocks don't return.
  EXPECT_EQ(roots(), (std::vector<std::string>{"VideoObjectLayer() {", "VideoObjectPlane() {"}));
  const size_t items = tree.Size();

  // Without a picture nothing changes.
  rig.decoder->record = nullptr;
  // Called directly, because Show would put the frame's record back into the decoder first.
  rig.view.FetchPictureData();
  EXPECT_EQ(rig.view.FillHeadersTree(&tree), E_POINTER);
  EXPECT_EQ(tree.Size(), items);
}

// The tree is declared outside the inner block so that it outlives the view and can be examined
// after the view is destroyed.
TEST(Mpeg4Dumps, TheViewsBlocksLeaveTheTreeWithIt) {
  HeaderTreeTarget tree(kWindowText, kGreyText);
  {
    ViewRig rig;
    BuiltFrame frame(1, 1);
    Mpeg4Headers(frame.info);
    ASSERT_EQ(rig.Show(frame), S_OK);
    ASSERT_EQ(rig.view.FillHeadersTree(&tree), S_OK);
    // Makes sure there was something to remove; otherwise the final check for 0 would pass on a
    // tree that was never filled.
    EXPECT_GT(tree.Size(), 0u);
  }
  EXPECT_EQ(tree.Size(), 0u);
}

}  // namespace
