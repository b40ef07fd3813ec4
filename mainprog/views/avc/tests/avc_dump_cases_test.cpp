// The dumps over records built by hand: one row per case, each a set of
// records, an optional change refreshed in a second step, and the lines the
// rendered tree must and must not hold afterwards.

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "mainprog/views/avc/pps_dumper.h"
#include "mainprog/views/avc/slice_header_dumper.h"
#include "mainprog/views/avc/sps_dumper.h"
#include "mainprog/views/tree/tests/tree_rendering.h"

namespace {

using namespace avc_records;

// The tables have the full size of the id ranges, 32 sequence and 256 picture parameter sets, so
// an id of 32 or 300 is really outside them. The parentheses zero all records, and the cases rely
// on that for each field they don't set. The records sit on the heap, which keeps these large
// tables off the stack.
struct Records {
  std::unique_ptr<AvcSpsRecord[]> sps{new AvcSpsRecord[32]()};
  std::unique_ptr<AvcPpsRecord[]> pps{new AvcPpsRecord[256]()};
  std::unique_ptr<AvcSliceRecord> slice{new AvcSliceRecord()};
  std::span<const AvcSpsRecord> SpsTable() const { return {sps.get(), 32}; }
  std::span<const AvcPpsRecord> PpsTable() const { return {pps.get(), 256}; }
};

// Main profile 352x288 frames, picture order count type 0; a CAVLC PPS with
// deblocking control; a P slice of a reference picture.
void MakeBase(Records& r) {
  // Index 0 is enough to link the records: the slice's pic_parameter_set_id and the PPS's
  // seq_parameter_set_id are both zero from the start.
  AvcSpsRecord& s = r.sps[0];
  s.profile_idc = 77;
  s.level_idc = 30;
  // Main profile does not code this field, so its line stays grey. It is set so that a case that
  // only switches the profile to a high one shows 4:2:0.
  s.chroma_format_idc = 1;
  s.log2_max_pic_order_cnt_lsb_minus4 = 4;
  s.num_ref_frames = 1;
  // 21 + 1 = 22 macroblocks of 16 pixels make 352, and 17 + 1 = 18 make 288.
  s.pic_width_in_mbs_minus1 = 21;
  s.pic_height_in_map_units_minus1 = 17;
  s.frame_mbs_only_flag = 1;
  s.direct_8x8_inference_flag = 1;
  // Marks the set as held. Without it the slice dump treats the set as absent and its conditions
  // read false, which SequenceSetNotHeld tests by clearing it.
  s.valid = 1;
  AvcPpsRecord& p = r.pps[0];
  p.deblocking_filter_control_present_flag = 1;
  p.valid = 1;
  AvcSliceRecord& sl = *r.slice;
  sl.nal_unit_type = 1;
  // Any value but 0 marks a reference picture, so the condition above dec_ref_pic_marking() holds
  // in the slice cases.
  sl.nal_ref_idc = 2;
}

// Chooses which of the three dumpers a case attaches and refreshes; the records are the same for
// all.
enum class Dump { kSps, kPps, kSlice };

// One row of the tables below. The callbacks are plain function pointers, so the lambdas in the
// rows can't capture anything and work on the Records they are given.
struct DumpCase {
  const char* name;
  Dump dump;
  void (*prepare)(Records&);
  void (*change)(Records&);  // applied before a second refresh; nullptr: one refresh
  // Each string is searched for as a whole. One with several lines thus also checks that they
  // follow each other directly, and the leading spaces check their depth. The final newline
  // matters: without it "= 1" would also match "= 10".
  std::vector<std::string> shown;
  std::vector<std::string> notShown;
};

// Runs a case from fresh records to text: base values, then prepare, attach, a first refresh and,
// if the case has a change, a second refresh of the same dumper. The second step covers lines that
// must appear, go or turn grey in a tree that already exists.
std::string Render(const DumpCase& c) {
  Records records;
  MakeBase(records);
  c.prepare(records);
  // Declared before the dumpers so that it is destroyed after them, because an attached dumper may
  // still reach its control when it ends.
  HeaderTreeTarget tree(kWindowText, kGreyText);
  SpsDumper sps;
  PpsDumper pps;
  SliceHeaderDumper slice;
  // Captures by reference, so the second call sees the records as the change left them.
  auto refresh = [&] {
    switch (c.dump) {
      case Dump::kSps: sps.Update(&records.sps[0]); break;
      case Dump::kPps: pps.Update(&records.pps[0], records.SpsTable()); break;
      case Dump::kSlice: slice.Update(records.slice.get(), records.SpsTable(), records.PpsTable()); break;
    }
  };
  // Attaching comes before the first refresh, since Update returns at once on a dumper without a
  // control. The two dumpers not chosen stay unattached.
  switch (c.dump) {
    case Dump::kSps: sps.Attach(&tree, kTreeRoot, 0); break;
    case Dump::kPps: pps.Attach(&tree, kTreeRoot, 0); break;
    case Dump::kSlice: slice.Attach(&tree, kTreeRoot, 0); break;
  }
  refresh();
  if (c.change) {
    c.change(records);
    refresh();
  }
  // The text is taken while the dumpers still live, so their lines are in the tree.
  return RenderTree(tree);
}

class AvcDumpCase : public testing::TestWithParam<DumpCase> {};

TEST_P(AvcDumpCase, ShowsTheExpectedLines) {
  const std::string rendered = Render(GetParam());
  // The whole tree is printed with a failure, since a missing string often differs only in its
  // depth or its grey mark. EXPECT rather than ASSERT lets the remaining strings be checked too.
  for (const std::string& lines : GetParam().shown)
    EXPECT_NE(rendered.find(lines), std::string::npos) << "missing:\n" << lines << "\nin:\n" << rendered;
  for (const std::string& lines : GetParam().notShown)
    EXPECT_EQ(rendered.find(lines), std::string::npos) << "unexpected:\n" << lines << "\nin:\n" << rendered;
}

// Has no line end, so that a case can add "\n" for a block that applies or " (grey)\n" for one
// that does not. Matching the bare text would accept both.
const char* const kHighBlock =
    "  if (profile_idc == 100 || profile_idc == 110 || profile_idc == 122 || profile_idc == 144) { [b]";

// Sequence set cases: profile names and the high profile block, scaling lists, the offset cycle,
// VUI with its HRD parameters, and extreme values.
const DumpCase kSequenceCases[] = {
    {"MainProfileShowsItsNameWithoutNumber", Dump::kSps, [](Records&) {}, nullptr,
     {"  profile_idc = Main\n", std::string(kHighBlock) + " (grey)\n    chroma_format_idc = na (grey)\n"}, {}},
    {"UnlistedProfileIsUnknown", Dump::kSps, [](Records& r) { r.sps[0].profile_idc = 99; }, nullptr,
     {"  profile_idc = Unknown\n"}, {}},
    {"WidthShowsPixels", Dump::kSps, [](Records& r) { r.sps[0].pic_width_in_mbs_minus1 = 119; }, nullptr,
     {"  pic_width_in_mbs_minus1 = 119 (1920)\n", "  reserved_zero_5bits = 0\n"}, {}},
    {"ReservedBitsShowTheCodedFlags", Dump::kSps,
     [](Records& r) {
       // The flag is worth 16 and the four bits after it hold 5, which makes the expected 21. Both
       // parts are set so that a wrong shift shows.
       r.sps[0].constraint_set3_flag = 1;
       r.sps[0].constraint_bits_after_set3 = 0x5;
     },
     nullptr, {"  reserved_zero_5bits = 21\n"}, {}},
    {"BaselineGreysTheHighBlockWithItsScalingLists", Dump::kSps,
     [](Records& r) {
       // Baseline codes none of the fields set below. They stand for data left in the record,
       // which must show as "na"; the string "= 6" must not turn up anywhere.
       r.sps[0].profile_idc = 66;
       r.sps[0].seq_scaling_matrix_present_flag = 1;
       r.sps[0].seq_scaling_list_present_flag[0] = 1;
       r.sps[0].scaling_list_4x4[0][0] = 6;
     },
     nullptr,
     {std::string(kHighBlock) + " (grey)\n", "        seq_scaling_list_present_flag[0] = na (grey)\n",
      "        if (seq_scaling_list_present_flag[0]) [b] (grey)\n          scaling_list_4x4[00] = na (grey)\n"},
     {"= 6\n"}},
    {"HighShowsTheScalingListsAsCoded", Dump::kSps,
     [](Records& r) {
       // List 7 is the second of the 8x8 lists, hence the index [1], and 63 is its last
       // coefficient. The base chroma format is 4:2:0, so there must be no list 8.
       r.sps[0].profile_idc = 100;
       r.sps[0].seq_scaling_matrix_present_flag = 1;
       r.sps[0].seq_scaling_list_present_flag[7] = 1;
       r.sps[0].scaling_list_8x8[1][63] = 42;
     },
     nullptr,
     {std::string(kHighBlock) + "\n    chroma_format_idc = 1 (4:2:0)\n",
      "        seq_scaling_list_present_flag[7] = 1 (true)\n", "          scaling_list_8x8[63] = 42\n"},
     {"seq_scaling_list_present_flag[8]"}},
    // High 4:4:4 Predictive and the other profiles that code the chroma format.
    {"HighFourFourFourPredictiveShowsTheHighBlock", Dump::kSps,
     [](Records& r) {
       // Profile 244 has no name in the dump but does code the high profile fields, so the name
       // and the block are checked together. A bit depth field of 2 shows the derived depth 10.
       r.sps[0].profile_idc = 244;
       r.sps[0].chroma_format_idc = 3;
       r.sps[0].residual_colour_transform_flag = 1;
       r.sps[0].bit_depth_luma_minus8 = 2;
     },
     nullptr,
     {"  profile_idc = Unknown\n", std::string(kHighBlock) + "\n    chroma_format_idc = 3 (4:4:4)\n",
      "      residual_colour_transform_flag = 1 (true)\n", "    bit_depth_luma_minus8 = 2 (10)\n"},
     {}},
    {"ScalableHighShowsTheHighBlock", Dump::kSps, [](Records& r) { r.sps[0].profile_idc = 83; }, nullptr,
     {std::string(kHighBlock) + "\n    chroma_format_idc = 1 (4:2:0)\n"}, {}},
    {"FourFourFourSetShowsTwelveScalingLists", Dump::kSps,
     [](Records& r) {
       // With 4:4:4 the lists 8 to 11 are added. List 9 is the only one present, so its neighbour
       // 8 must read false and index 12 must not exist.
       r.sps[0].profile_idc = 244;
       r.sps[0].chroma_format_idc = 3;
       r.sps[0].seq_scaling_matrix_present_flag = 1;
       // The lists are reached through these functions with one running index. Entry 5 of list 9
       // must then show up as scaling_list_8x8[05].
       ScalingListPresent(r.sps[0], 9) = 1;
       ScalingListEntry(r.sps[0], 9, 5) = 77;
     },
     nullptr,
     {"        seq_scaling_list_present_flag[7] = 0 (false)\n        if (seq_scaling_list_present_flag[0]) [b] (grey)\n",
      "        seq_scaling_list_present_flag[8] = 0 (false)\n        seq_scaling_list_present_flag[9] = 1 (true)\n",
      "        if (seq_scaling_list_present_flag[9]) [b]\n", "          scaling_list_8x8[05] = 77\n",
      "          scaling_list_8x8[63] = na (grey)\n        } [b]\n      } [b]\n"},
     {"seq_scaling_list_present_flag[12]"}},
    {"SetNoLongerFourFourFourDropsListsEightToEleven", Dump::kSps,
     [](Records& r) {
       // The first refresh builds twelve lists. The change back to 4:2:0 must take away the last
       // four, so that the loop closes right after the last coefficient of list 7.
       r.sps[0].profile_idc = 244;
       r.sps[0].chroma_format_idc = 3;
       r.sps[0].seq_scaling_matrix_present_flag = 1;
     },
     [](Records& r) { r.sps[0].chroma_format_idc = 1; },
     {"          scaling_list_8x8[63] = na (grey)\n        } [b]\n      } [b]\n"}, {"seq_scaling_list_present_flag[8]"}},
    {"ChromaFormatOutsideItsTableIsAnError", Dump::kSps,
     [](Records& r) {
       // The profile must be a high one, or the line would be grey and the value 7 would not be
       // looked up at all.
       r.sps[0].profile_idc = 100;
       r.sps[0].chroma_format_idc = 7;
     },
     nullptr, {"    chroma_format_idc = 7 (error)\n"}, {}},
    {"PocTypeOneWithoutCycleShowsTheLoopWithoutEntries", Dump::kSps,
     [](Records& r) { r.sps[0].pic_order_cnt_type = 1; }, nullptr,
     {"    for(i = 0; i < num_ref_frames_in_pic_order_cnt_cycle; i++) [b]\n    } [b]\n",
      "  if (pic_order_cnt_type == 0) [b] (grey)\n"},
     {"offset_for_ref_frame["}},
    {"PocTypeOneShowsAllTwoHundredOffsets", Dump::kSps,
     [](Records& r) {
       // Each offset has a value of its own, so a line that reads the wrong entry shows: index 8
       // must give 1008 and index 199 must give 1199. The loop must close right after the last
       // one.
       r.sps[0].pic_order_cnt_type = 1;
       r.sps[0].num_ref_frames_in_pic_order_cnt_cycle = 200;
       for (int i = 0; i < 200; ++i) OffsetForRefFrame(r.sps[0], i) = 1000 + i;
     },
     nullptr,
     {"      offset_for_ref_frame[000] = 1000\n", "      offset_for_ref_frame[008] = 1008\n",
      "      offset_for_ref_frame[199] = 1199\n    } [b]\n"},
     {"offset_for_ref_frame[200]"}},
    {"CycleCountBeyondTheSyntaxShowsAtMost255Offsets", Dump::kSps,
     [](Records& r) {
       // INT_MAX is cut to 255 lines, which makes 254 the last index. INT_MIN in that entry checks
       // that the lowest int is printed in full.
       r.sps[0].pic_order_cnt_type = 1;
       r.sps[0].num_ref_frames_in_pic_order_cnt_cycle = INT_MAX;
       OffsetForRefFrame(r.sps[0], 254) = INT_MIN;
     },
     nullptr, {"      offset_for_ref_frame[254] = -2147483648\n    } [b]\n"}, {"offset_for_ref_frame[255]"}},
    {"OffsetsGoWhenThePocTypeChanges", Dump::kSps,
     [](Records& r) {
       // The change leaves the cycle count at 3, so it is the type alone that must remove the
       // three lines and turn the loop grey.
       r.sps[0].pic_order_cnt_type = 1;
       r.sps[0].num_ref_frames_in_pic_order_cnt_cycle = 3;
     },
     [](Records& r) { r.sps[0].pic_order_cnt_type = 2; }, {"    for(i = 0; i < num_ref_frames_in_pic_order_cnt_cycle; i++) [b] (grey)\n"},
     {"offset_for_ref_frame["}},
    {"VuiSwitchedOnIsBuiltUnderItsLine", Dump::kSps, [](Records&) {},
     [](Records& r) { r.sps[0].vui_parameters_present_flag = 1; },
     {"  if (vui_parameters_present_flag) [b]\n    vui_parameters() { [b]\n      aspect_ratio_info_present_flag = 0 (false)\n",
      "        } [b] (grey)\n      } [b]\n  } [b]\n"},
     {}},
    {"VuiSwitchedOffTakesItsHrdBlocksWithIt", Dump::kSps,
     [](Records& r) {
       // Both HRD blocks are switched on, so that removing the VUI block has to take away nested
       // blocks as well. Only the opening and closing lines of the condition remain, in grey and
       // plain.
       r.sps[0].vui_parameters_present_flag = 1;
       r.sps[0].vui.nal_hrd_parameters_present_flag = 1;
       r.sps[0].vui.vcl_hrd_parameters_present_flag = 1;
     },
     [](Records& r) { r.sps[0].vui_parameters_present_flag = 0; },
     {"  vui_parameters_present_flag = 0 (false)\n  if (vui_parameters_present_flag) [b] (grey)\n  } [b]\n"},
     {"vui_parameters()", "hrd_parameters()"}},
    {"HrdWithOneBufferShowsOneTriple", Dump::kSps,
     [](Records& r) {
       // cpb_cnt_minus1 stays 0, which means one buffer and one group of three lines. With only
       // the VCL block present, low_delay_hrd_flag must still apply, as either HRD block is enough
       // for it.
       r.sps[0].vui_parameters_present_flag = 1;
       r.sps[0].vui.vcl_hrd_parameters_present_flag = 1;
       r.sps[0].vui.vcl_hrd.bit_rate_value_minus1[0] = 999;
     },
     nullptr,
     {"      if (vcl_hrd_parameters_present_flag) [b]\n        hrd_parameters() { [b]\n          cpb_cnt_minus1 = 0 (1)\n",
      "            bit_rate_value_minus1[0] = 999\n            cpb_size_value_minus1[0] = 0\n            cbr_flag[0] = 0\n"
      "            } [b]\n",
      "      if (nal_hrd_parameters_present_flag || vcl_hrd_parameters_present_flag) [b]\n        low_delay_hrd_flag = 0 (false)\n"},
     {"bit_rate_value_minus1[1]"}},
    {"HrdWithThirtyTwoBuffersShowsThemAll", Dump::kSps,
     [](Records& r) {
       // 31 is the highest count the syntax allows, giving 32 buffers. The flag on the last one
       // proves that the loop reaches it, and index 32 must not appear.
       r.sps[0].vui_parameters_present_flag = 1;
       r.sps[0].vui.nal_hrd_parameters_present_flag = 1;
       r.sps[0].vui.nal_hrd.cpb_cnt_minus1 = 31;
       r.sps[0].vui.nal_hrd.cbr_flag[31] = 1;
     },
     nullptr, {"          cpb_cnt_minus1 = 31 (32)\n", "            cbr_flag[31] = 1\n            } [b]\n"}, {"cbr_flag[32]"}},
    {"HrdBufferCountBeyondTheSyntaxIsBounded", Dump::kSps,
     [](Records& r) {
       // The count line still shows the stored 40 and the derived 41, while the buffer lines stop
       // at 32. The bound is on the lines, not on the value shown.
       r.sps[0].vui_parameters_present_flag = 1;
       r.sps[0].vui.nal_hrd_parameters_present_flag = 1;
       r.sps[0].vui.nal_hrd.cpb_cnt_minus1 = 40;
     },
     nullptr, {"          cpb_cnt_minus1 = 40 (41)\n", "            cbr_flag[31] = 0\n            } [b]\n"}, {"cbr_flag[32]"}},
    {"NegativeHrdBufferCountShowsNoTriple", Dump::kSps,
     [](Records& r) {
       // Adding 1 to INT_MIN gives -2147483647 in the count line. A negative count must yield no
       // buffer lines at all.
       r.sps[0].vui_parameters_present_flag = 1;
       r.sps[0].vui.nal_hrd_parameters_present_flag = 1;
       r.sps[0].vui.nal_hrd.cpb_cnt_minus1 = INT_MIN;
     },
     nullptr, {"          cpb_cnt_minus1 = -2147483648 (-2147483647)\n"}, {"cbr_flag["}},
    {"ExtendedSarShowsItsSize", Dump::kSps,
     [](Records& r) {
       // Starts at 200, a reserved value, so that the size lines are first built without applying.
       // The change to 255 must bring them up in place.
       r.sps[0].vui_parameters_present_flag = 1;
       r.sps[0].vui.aspect_ratio_info_present_flag = 1;
       r.sps[0].vui.aspect_ratio_idc = 200;
     },
     [](Records& r) { r.sps[0].vui.aspect_ratio_idc = 255; },
     {"        aspect_ratio_idc = 255 (Extended_SAR)\n        if (aspect_ratio_idc == Extended_SAR) { [b]\n          sar_width = 0\n"},
     {}},
    {"ReservedAspectRatio", Dump::kSps,
     [](Records& r) {
       // Here 200 stays and must be named "reserved", unlike a chroma format outside its table,
       // which reads "error".
       r.sps[0].vui_parameters_present_flag = 1;
       r.sps[0].vui.aspect_ratio_info_present_flag = 1;
       r.sps[0].vui.aspect_ratio_idc = 200;
     },
     nullptr, {"        aspect_ratio_idc = 200 (reserved)\n"}, {}},
    {"FieldsAllowedShowsTheMacroblockAdaptiveFlag", Dump::kSps,
     [](Records& r) {
       // The flag's line applies only when fields are allowed; with the base value of 1 it would
       // be grey.
       r.sps[0].frame_mbs_only_flag = 0;
       r.sps[0].mb_adaptive_frame_field_flag = 1;
     },
     nullptr, {"  if (!frame_mbs_only_flag) [b]\n    mb_adaptive_frame_field_flag = 1 (true)\n"}, {}},
    {"AllZeroSetShowsBaselineFieldsAsZero", Dump::kSps, [](Records& r) { r.sps[0] = AvcSpsRecord{}; }, nullptr,
     {"  profile_idc = Unknown\n", "  pic_width_in_mbs_minus1 = 0 (16)\n"}, {}},
    {"ExtremeValuesDoNotOverflowTheirDerivedValues", Dump::kSps,
     [](Records& r) {
       // The derived values go past a 32-bit int: (2147483647 + 1) * 16 = 34359738368 and
       // 2147483647 + 4 = 2147483651. The sums must therefore be made in a wider type.
       r.sps[0].pic_width_in_mbs_minus1 = INT_MAX;
       r.sps[0].log2_max_frame_num_minus4 = INT_MAX;
     },
     nullptr, {"  pic_width_in_mbs_minus1 = 2147483647 (34359738368)\n", "  log2_max_frame_num_minus4 = 2147483647 (2147483651)\n"},
     {}},
};

// Picture set cases: derived values, the lines of the slice group map types, and scaling lists
// whose number depends on the sequence set that the PPS names.
const DumpCase kPictureCases[] = {
    {"CabacNamesItsValue", Dump::kPps, [](Records& r) { r.pps[0].entropy_coding_mode_flag = 1; }, nullptr,
     {"  entropy_coding_mode_flag = 1 (CABAC)\n"}, {}},
    {"InitialQpShowsItsValue", Dump::kPps, [](Records& r) { r.pps[0].pic_init_qp_minus26 = -4; }, nullptr,
     {"  pic_init_qp_minus26 = -4 (22)\n"}, {}},
    {"WithoutMoreDataTheExtensionIsGrey", Dump::kPps, [](Records& r) { r.pps[0].transform_8x8_mode_flag = 1; },
     nullptr,
     {"  if (more_rbsp_data()) { [b] (grey)\n    transform_8x8_mode_flag = na (grey)\n",
      "    second_chroma_qp_index_offset = na (grey)\n    } [b] (grey)\n  } [b]\n"},
     {}},
    {"MapTypeTwoShowsOneRectanglePerGroupButTheLast", Dump::kPps,
     [](Records& r) {
       // 3 means four groups. The last one takes what is left over and has no rectangle, so the
       // indices run from 0 to 2 and top_left[3] must not exist.
       r.pps[0].num_slice_groups_minus1 = 3;
       r.pps[0].slice_group_map_type = 2;
       r.pps[0].top_left[2] = 5;
       r.pps[0].bottom_right[2] = 9;
     },
     nullptr,
     {"    else if (slice_group_map_type == 2)\n      for (iGroup = 0; iGroup < num_slice_groups_minus1; iGroup++) { [b]\n"
      "        top_left[0] = 0\n        bottom_right[0] = 0\n",
      "        top_left[2] = 5\n        bottom_right[2] = 9\n        } [b]\n",
      "    if (slice_group_map_type == 0) (grey)\n"},
     {"top_left[3]", "run_length_minus1["}},
    {"MapTypeZeroShowsOneRunLengthPerGroup", Dump::kPps,
     [](Records& r) {
       // The map type stays 0 from the zeroed record. Unlike the rectangles, run lengths exist for
       // the last group too, so 7 gives eight lines, 0 to 7.
       r.pps[0].num_slice_groups_minus1 = 7;
       r.pps[0].run_length_minus1[7] = INT_MAX;
     },
     nullptr,
     {"      for (iGroup = 0; iGroup <= num_slice_groups_minus1; iGroup++) [b]\n        run_length_minus1[0] = 0\n",
      "        run_length_minus1[7] = 2147483647\n    else if"},
     {}},
    {"GroupCountBeyondTheSyntaxIsBounded", Dump::kPps,
     [](Records& r) { r.pps[0].num_slice_groups_minus1 = 1000; }, nullptr,
     {"  num_slice_groups_minus1 = 1000 (1001)\n", "        run_length_minus1[7] = 0\n    else if"}, {"run_length_minus1[8]"}},
    {"RectanglesGoWhenTheMapTypeChanges", Dump::kPps,
     [](Records& r) {
       // The first refresh makes two rectangles. After the change to type 6 their loop must be
       // empty and grey while the block of type 6 applies, where a stored 0 shows the derived 1.
       r.pps[0].num_slice_groups_minus1 = 2;
       r.pps[0].slice_group_map_type = 2;
     },
     [](Records& r) { r.pps[0].slice_group_map_type = 6; },
     {"      for (iGroup = 0; iGroup < num_slice_groups_minus1; iGroup++) { [b] (grey)\n        } [b] (grey)\n",
      "    } else if (slice_group_map_type == 6) { [b]\n      pic_size_in_map_units_minus1 = 0 (1)\n"},
     {"top_left["}},
    {"MapTypesThreeToFive", Dump::kPps,
     [](Records& r) {
       // Type 4 stands for the three types that share one condition line. A single slice group
       // would hide the block, so the group count is raised as well.
       r.pps[0].num_slice_groups_minus1 = 1;
       r.pps[0].slice_group_map_type = 4;
       r.pps[0].slice_group_change_rate_minus1 = 9;
     },
     nullptr,
     {"    else if ((slice_group_map_type == 3) || (slice_group_map_type == 4) || (slice_group_map_type == 5)) [b]\n"
      "      slice_group_change_direction_flag = 0\n      slice_group_change_rate_minus1 = 9 (10)\n"},
     {}},
    {"EightByEightListsStayNaWithoutTheTransform", Dump::kPps,
     [](Records& r) {
       // transform_8x8_mode_flag stays 0. The two 8x8 lists are marked present and one holds 33,
       // yet their coefficients must read "na", because the lists are not coded without the
       // transform.
       r.pps[0].more_data = 1;
       r.pps[0].pic_scaling_matrix_present_flag = 1;
       r.pps[0].pic_scaling_list_present_flag[6] = 1;
       r.pps[0].pic_scaling_list_present_flag[7] = 1;
       r.pps[0].scaling_list_8x8[0][0] = 33;
     },
     nullptr,
     {"        if (pic_scaling_list_present_flag[6]) [b]\n          scaling_list_8x8[00] = na (grey)\n",
      "        if (pic_scaling_list_present_flag[7]) [b]\n          scaling_list_8x8[00] = na (grey)\n"},
     {"= 33\n"}},
    {"PictureSetOfAFourFourFourStreamShowsTwelveLists", Dump::kPps,
     [](Records& r) {
       // The chroma format comes from the sequence set, so a picture set case has to change a
       // second record. List 11 and entry 63 are the last of their kind, which checks the far end
       // of both ranges.
       r.sps[0].chroma_format_idc = 3;
       r.pps[0].more_data = 1;
       // Needed for the 8x8 coefficients to show values; without it they would read "na" as in the
       // case above.
       r.pps[0].transform_8x8_mode_flag = 1;
       r.pps[0].pic_scaling_matrix_present_flag = 1;
       ScalingListPresent(r.pps[0], 11) = 1;
       ScalingListEntry(r.pps[0], 11, 63) = 99;
     },
     nullptr,
     {"        pic_scaling_list_present_flag[11] = 1 (true)\n", "        if (pic_scaling_list_present_flag[11]) [b]\n",
      "          scaling_list_8x8[63] = 99\n        } [b]\n      } [b]\n    second_chroma_qp_index_offset = 0\n"},
     {}},
    {"PictureSetWhoseSequenceSetIsNotHeldShowsEightLists", Dump::kPps,
     [](Records& r) {
       // The set still says 4:4:4 but is no longer held, so its chroma format must not be used and
       // the dump falls back to eight lists.
       r.sps[0].chroma_format_idc = 3;
       r.sps[0].valid = 0;
       r.pps[0].more_data = 1;
       r.pps[0].pic_scaling_matrix_present_flag = 1;
     },
     nullptr, {"        pic_scaling_list_present_flag[7] = 0 (false)\n"}, {"pic_scaling_list_present_flag[8]"}},
};

// A P slice's list 0 reordering with the given idc values.
void ReorderL0(Records& r, std::initializer_list<int> idcs) {
  // num_ref_idx_l0_active_minus1 is left to the caller. At its base value of 0 at most two
  // commands are shown, even for the idcs 1, 1, 1, 3.
  r.slice->ref_pic_list_reordering_flag_l0 = 1;
  int k = 0;
  for (int idc : idcs) {
    // There is no bound on k, so a case may not pass more idcs than the record keeps.
    r.slice->reordering_l0.reordering_of_pic_nums_idc[k] = idc;
    // Both operands are filled for each command, whatever its idc, and differ by command. The
    // command at index 1 holds 11 and 21, so with idc 2 the dump must show 21 and leave the other
    // as "na".
    r.slice->reordering_l0.abs_diff_pic_num_minus1[k] = 10 + k;
    r.slice->reordering_l0.long_term_pic_num[k] = 20 + k;
    ++k;
  }
}

// The opening lines as they read when their condition holds. A grey line has its mark before the
// newline and so does not match, which lets the same string serve in shown and in notShown.
const char* const kPocZero = "  if (pic_order_cnt_type == 0) { [b]\n";
const char* const kDeblocking = "  if (deblocking_filter_control_present_flag) { [b]\n";

// Slice cases: the reordering loops, slice types, field and filter values, and slices whose
// parameter sets can't be found.
const DumpCase kSliceCases[] = {
    {"IntraSliceGreysBothReorderingBlocks", Dump::kSlice,
     [](Records& r) {
       r.slice->slice_type = 2;
       r.slice->slice_type_reduced = 2;
       r.slice->ref_pic_list_reordering_flag_l0 = 1;
     },
     nullptr,
     {"    if (slice_type != I && slice_type != SI) { [b] (grey)\n      ref_pic_list_reordering_flag_l0 = na (grey)\n"
      "      if (ref_pic_list_reordering_flag_l0) [b] (grey)\n        do { [b] (grey)\n"
      "          } while (reordering_of_pic_nums_idc != 3) [b] (grey)\n",
      "    if (slice_type == B) { [b] (grey)\n"},
     {"reordering_of_pic_nums_idc["}},
    {"ReorderingStopsAfterIdcThree", Dump::kSlice,
     [](Records& r) {
       // The reference count allows 2 + 2 = 4 commands, so it is the 3 at index 2 that ends the
       // list. The 1 after it must not be shown.
       ReorderL0(r, {0, 2, 3, 1});
       r.slice->num_ref_idx_l0_active_minus1 = 2;
     },
     nullptr,
     {"        do { [b]\n          reordering_of_pic_nums_idc[00] = 0\n"
      "          if (reordering_of_pic_nums_idc == 0 || reordering_of_pic_nums_idc == 1) [b]\n"
      "            abs_diff_pic_num_minus1 = 10\n          else if (reordering_of_pic_nums_idc == 2) [b] (grey)\n"
      "            long_term_pic_num = na (grey)\n          reordering_of_pic_nums_idc[01] = 2\n",
      "            long_term_pic_num = 21\n          reordering_of_pic_nums_idc[02] = 3\n"
      "          if (reordering_of_pic_nums_idc == 0 || reordering_of_pic_nums_idc == 1) [b] (grey)\n"
      "            abs_diff_pic_num_minus1 = na (grey)\n          else if (reordering_of_pic_nums_idc == 2) [b] (grey)\n"
      "            long_term_pic_num = na (grey)\n          } while (reordering_of_pic_nums_idc != 3) [b]\n"},
     {"reordering_of_pic_nums_idc[03]"}},
    {"ReorderingWithoutIdcThreeStopsAtTheReferenceCount", Dump::kSlice,
     [](Records& r) {
       // Five commands without a 3: the limit of 1 + 2 = 3 ends the list at index 2.
       ReorderL0(r, {0, 0, 0, 0, 0});
       r.slice->num_ref_idx_l0_active_minus1 = 1;
     },
     nullptr, {"          reordering_of_pic_nums_idc[02] = 0\n"}, {"reordering_of_pic_nums_idc[03]"}},
    {"ReorderingIsBoundedByTheRecord", Dump::kSlice,
     [](Records& r) {
       // The idcs stay 0, so no 3 ends the list, and the count is too large to limit it. What
       // remains is the record's size of 33 commands, with 32 as the last index.
       r.slice->ref_pic_list_reordering_flag_l0 = 1;
       r.slice->num_ref_idx_l0_active_minus1 = INT_MAX;
     },
     nullptr, {"          reordering_of_pic_nums_idc[32] = 0\n"}, {"reordering_of_pic_nums_idc[33]"}},
    {"FewerCommandsOnTheNextSlice", Dump::kSlice, [](Records& r) { ReorderL0(r, {1, 1, 1, 3}); },
     [](Records& r) { r.slice->reordering_l0.reordering_of_pic_nums_idc[0] = 3; },
     {"          reordering_of_pic_nums_idc[00] = 3\n", "            long_term_pic_num = na (grey)\n          } while"},
     {"reordering_of_pic_nums_idc[01]"}},
    {"BSliceShowsBothLists", Dump::kSlice,
     [](Records& r) {
       // Type 1 is B, the only type with a second list. List 1 gets the closing 3 as its first
       // command, so its loop holds a single one.
       r.slice->slice_type = r.slice->slice_type_reduced = 1;
       r.slice->direct_spatial_mv_pred_flag = 1;
       r.slice->num_ref_idx_active_override_flag = 1;
       r.slice->ref_pic_list_reordering_flag_l1 = 1;
       r.slice->reordering_l1.reordering_of_pic_nums_idc[0] = 3;
     },
     nullptr,
     {"  if (slice_type == B) [b]\n    direct_spatial_mv_pred_flag = 1 (spatial)\n",
      "      if (slice_type == B ) [b]\n        num_ref_idx_l1_active_minus1 = 0\n",
      "      if (ref_pic_list_reordering_flag_l1) [b]\n        do { [b]\n          reordering_of_pic_nums_idc[00] = 3\n"},
     {}},
    {"CodedSliceTypeWithTheReducedName", Dump::kSlice,
     [](Records& r) {
       r.slice->slice_type = 7;
       r.slice->slice_type_reduced = 2;
     },
     nullptr, {"  slice_type = 7 (I slice)\n"}, {}},
    {"ReducedSliceTypeOutsideTheTableIsAnError", Dump::kSlice,
     [](Records& r) {
       // Must give the error name rather than a read past the end of the table of type names.
       r.slice->slice_type = 40;
       r.slice->slice_type_reduced = 40;
     },
     nullptr, {"  slice_type = 40 (error)\n"}, {}},
    {"FilterOffsetsShowHalfAndStored", Dump::kSlice,
     [](Records& r) {
       // One negative and one positive value: -4 shows as -2 and 12 as 6, each with the stored
       // value behind it.
       r.slice->slice_alpha_c0_offset = -4;
       r.slice->slice_beta_offset = 12;
     },
     nullptr, {"      slice_alpha_c0_offset_div2 = -2 (-4)\n      slice_beta_offset_div2 = 6 (12)\n"}, {}},
    {"FrameOnlyStreamGreysTheFieldBlock", Dump::kSlice, [](Records&) {}, nullptr,
     {"  if (!frame_mbs_only_flag) { [b] (grey)\n    field_pic_flag = na (grey)\n    if (field_pic_flag) [b] (grey)\n"
      "      bottom_field_flag = na (grey)\n    } [b] (grey)\n"},
     {}},
    {"BottomFieldNamesItsParity", Dump::kSlice,
     [](Records& r) {
       // Both flags of the slice depend on this one in the sequence set. Left at 1, the whole
       // field block would be grey as in the case above.
       r.sps[0].frame_mbs_only_flag = 0;
       r.slice->field_pic_flag = 1;
       r.slice->bottom_field_flag = 1;
     },
     nullptr, {"    field_pic_flag = 1 (field)\n    if (field_pic_flag) [b]\n      bottom_field_flag = 1 (bottom)\n"}, {}},
    {"SwitchingPictureShowsItsFlag", Dump::kSlice,
     [](Records& r) { r.slice->slice_type = r.slice->slice_type_reduced = 3; }, nullptr,
     {"  if (slice_type == SP || slice_type == SI) { [b]\n    if (slice_type == SP) [b]\n"
      "      sp_for_switch_flag = 0 (non-switching)\n    slice_qs_delta = 0\n"},
     {}},
    {"WeightsAndMarkingFollowTheirConditions", Dump::kSlice, [](Records& r) { r.pps[0].weighted_pred_flag = 1; },
     nullptr, {"    pred_weight_table()\n  if (nal_ref_idc != 0) [b]\n    dec_ref_pic_marking()\n"}, {}},
    // Sets a slice names that do not exist or are not held: every condition on them reads false.
    {"PictureSetIdOutsideTheTable", Dump::kSlice, [](Records& r) { r.slice->pic_parameter_set_id = 300; }, nullptr,
     {"  pic_parameter_set_id = 300\n", "  if (pic_order_cnt_type == 0) { [b] (grey)\n",
      "  if (deblocking_filter_control_present_flag) { [b] (grey)\n"},
     {kPocZero, kDeblocking}},
    {"NegativePictureSetId", Dump::kSlice, [](Records& r) { r.slice->pic_parameter_set_id = -1; }, nullptr,
     {"  if (deblocking_filter_control_present_flag) { [b] (grey)\n"}, {kPocZero, kDeblocking}},
    {"PictureSetNotHeld", Dump::kSlice, [](Records& r) { r.slice->pic_parameter_set_id = 5; }, nullptr,
     {"  if (pic_order_cnt_type == 0) { [b] (grey)\n"}, {kPocZero, kDeblocking}},
    {"SequenceSetIdOutsideTheTable", Dump::kSlice, [](Records& r) { r.pps[0].seq_parameter_set_id = 32; }, nullptr,
     {"  if (pic_order_cnt_type == 0) { [b] (grey)\n", kDeblocking}, {kPocZero}},
    {"SequenceSetNotHeld", Dump::kSlice, [](Records& r) { r.sps[0].valid = 0; }, nullptr,
     {"  if (pic_order_cnt_type == 0) { [b] (grey)\n    pic_order_cnt_lsb = na (grey)\n", kDeblocking}, {kPocZero}},
    {"HeldSetsShowTheirConditions", Dump::kSlice, [](Records&) {}, nullptr, {kPocZero, kDeblocking}, {}},
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter. Without
// it a failure would list the raw bytes of the struct.
void PrintTo(const DumpCase& c, std::ostream* os) { *os << c.name; }

// GoogleTest takes only letters, digits and underscores in a test name, and each name may occur
// only once within a suite instance. The name field of a new case has to keep to both.
std::string CaseName(const testing::TestParamInfo<DumpCase>& info) { return info.param.name; }

// Each table gets its own prefix, so a filter can run the cases of one dumper alone. A new table
// of cases does not run until it is listed here.
INSTANTIATE_TEST_SUITE_P(SequenceSet, AvcDumpCase, testing::ValuesIn(kSequenceCases), CaseName);
INSTANTIATE_TEST_SUITE_P(PictureSet, AvcDumpCase, testing::ValuesIn(kPictureCases), CaseName);
INSTANTIATE_TEST_SUITE_P(SliceHeader, AvcDumpCase, testing::ValuesIn(kSliceCases), CaseName);

}  // namespace
