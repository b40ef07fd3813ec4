// H.264 parameter sets and SEI built to show every branch: the fields each
// carries, values beyond every table, counts beyond what is stored.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analyser/model/element_kind.h"
#include "analyser/model/h264_elements.h"
#include "analyser/model/tests/description_lines.h"
#include "analyser/model/tests/parsed_stream.h"
#include "spl/tests/h264_builder.h"

namespace {

using namespace SPL_H264;
using model_test::HasLine;
using model_test::Layout;
using model_test::Lines;
using model_test::Text;
namespace build = spl_test::h264;

// ---------------------------------------------------------------- sequence parameter sets

std::string Describe(const H264HdrSeqParSet& sps, bool open = true) {
  // The header is copied into a new shared object for each call, so a test may go on changing its
  // own sps afterwards. Position 0 makes each title start with 0x00000000.
  return Text(CH264HdrSeqParSetElement(0, std::make_shared<H264HdrSeqParSet>(sps)), open);
}

TEST(H264SeqParSet, ClosedShowsTheProfileAlone) {
  // The builder's default profile is 77, which the closed text shows; tests that need another one
  // overwrite profile_idc.
  H264HdrSeqParSet sps = build::MakeSeqParSet();
  EXPECT_EQ(Describe(sps, false),
            "0x00000000 H264 Sequence Parameter Set \n"
            "profile_idc = 77 (PROFILE_IDC_Main) \n");
}

// One profile_idc with the exact second line it must give, and whether the five chroma and scaling
// lines follow the parameter set id.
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
    // The end of the range is exclusive: id + 1 to id + 6 takes the five lines after the id, and
    // id[6] is the first one behind them.
    const std::vector<std::string> high(id + 1, id + 6);
    EXPECT_EQ(high, (std::vector<std::string>{"chroma_format_idc = 1", "bit_depth_luma_minus8 = 0",
                                              "bit_depth_chroma_minus8 = 0", "lossless_qpprime_flag = 0",
                                              "seq_scaling_matrix_present_flag = 0"}));
    EXPECT_EQ(id[6], "log2_max_frame_num_minus4 = 0");
  } else {
    EXPECT_EQ(id[1], "log2_max_frame_num_minus4 = 0");
  }
}

// Name and chroma fields vary independently: 99 and 255 have neither, 244 has the fields but no
// name, and 66, 77 and 88 have a name but no fields. 255 is also the largest value the uint8_t can
// hold.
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

// The size in brackets is the coded count plus one, times 16: (119 + 1) * 16 = 1920 and (67 + 1) *
// 16 = 1088.
TEST(H264SeqParSet, SizesInSamplesFollowTheMacroblockCounts) {
  H264HdrSeqParSet sps = build::MakeSeqParSet();
  sps.pic_width_in_mbs_minus1 = 119;
  sps.pic_height_in_map_units_minus1 = 67;
  const std::string text = Describe(sps);
  EXPECT_TRUE(HasLine(text, "pic_width_in_mbs_minus1 = 119 (1920)"));
  EXPECT_TRUE(HasLine(text, "pic_height_in_map_units_minus1 = 67 (1088)"));
}

// (4294967294 + 1) * 16 = 68719476720 needs more than 32 bits; a 32-bit product would print
// 4294967280. The test stops one short of the largest value because there the + 1 itself would
// wrap to 0 in 32 bits. The tick count uses the full 0xFFFFFFFF, which would read -1 if printed as
// signed.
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

// mb_adaptive_frame_field_flag appears because frame_mbs_only_flag is 0; with 1 the line is left
// out, as in the golden texts. Cropping lists its four offsets even when three of them are 0.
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

// The count and the offsets are separate so that a row can claim more entries than it stores. The
// expected line includes the blank after its last offset.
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
  // Copies into a fixed array inside the header, so a row must not bring more offsets than it
  // holds; the longest rows have 255.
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

// Mixes the widest positive values with negative ones: Ramp(4) is 2147483647, -1, 2147483645, -3.
// No two entries are equal, so a skipped or repeated offset changes the line.
std::vector<int32_t> Ramp(int32_t n) {
  std::vector<int32_t> v(n);
  for (int32_t i = 0; i < n; ++i) v[i] = i % 2 ? -i : INT32_MAX - i;
  return v;
}

// Builds the expected line from the same values. For 255 offsets it is 2010 characters long.
std::string RampLine(int32_t n) {
  std::string line = "offset_for_ref_frame: ";
  for (int32_t v : Ramp(n)) line += std::to_string(v) + " ";
  return line;
}

// An empty cycle still prints its label, and the count of 1000 is printed as given although 255
// offsets follow it.
INSTANTIATE_TEST_SUITE_P(
    Cycles, H264PocCycle,
    testing::Values(CycleCase{"ThreeOffsets", 3, {2, -1, 4}, "offset_for_ref_frame: 2 -1 4 "},
                    CycleCase{"EmptyCycle", 0, {}, "offset_for_ref_frame: "},
                    // Far longer than any fixed line buffer.
                    CycleCase{"LongestCycle", 255, Ramp(255), RampLine(255)},
                    // A count beyond the stored entries lists those there are.
                    CycleCase{"CountBeyondTheStoredEntries", 1000, Ramp(255), RampLine(255)}),
    [](const auto& info) { return std::string(info.param.name); });

// The count is coded minus one, so 1 stands for two entries; entryLines is the number that must
// really be listed.
struct HrdCase {
  const char* name;
  uint32_t cpbCntMinus1;
  size_t entryLines;
};

class H264Hrd : public testing::TestWithParam<HrdCase> {};

// Fills the arrays to their end with values that name their index, such as 1005, 2005 and 1 for
// entry 5, so a value taken from the wrong entry or array is noticed.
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
  // Four lines stand before the entries, the heading, the count and two scales, and four after
  // them, the lengths. Two entries make 4 + 2 + 4 = 10 lines. The assert also guards the indexing
  // below.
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

// The count 40 would mean 41 entries, but the list ends at the 32 the arrays hold; the count line
// itself still prints 40.
INSTANTIATE_TEST_SUITE_P(Counts, H264Hrd,
                         testing::Values(HrdCase{"OneEntry", 0, 1}, HrdCase{"TwoEntries", 1, 2},
                                         HrdCase{"AllEntries", 31, 32},
                                         // A count no valid header has shows the entries kept.
                                         HrdCase{"CountFortyShowsTheThirtyTwoKept", 40, 32}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- picture parameter sets

struct SliceGroupCase {
  const char* name;
  // Coded minus one: 0 is a single group, for which the map type is not shown at all.
  uint32_t groupsMinus1;
  uint8_t mapType;
  std::vector<std::string> lines;  // between num_slice_groups_minus1 and num_ref_idx_L0_active_minus1
};

class H264SliceGroups : public testing::TestWithParam<SliceGroupCase> {};

// Rate and picture size are set in every case, also where the map type has no use for them, so a
// field printed under the wrong type shows up as an extra line.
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
  // Fails if the first line is missing, since from would then be the end, or if the two stand in
  // the wrong order. The range built next needs from to come before to.
  ASSERT_LT(from, to);
  EXPECT_EQ(std::vector<std::string>(from + 1, to), GetParam().lines);
}

// OneGroup has map type 6 and expects no lines, which proves that the number of groups is looked
// at first. Types 0 and 2 show just the type itself.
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

// The type hangs on the group count and the size on the type, hence 7, 8 and 9, then back to 7 for
// the next field.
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
  // Messages keep the order of the arguments, which lets a test store them out of number order.
  for (uint32_t t : types) sei.messages.push_back({t, 4});
  return sei;
}

// The messages are stored as 5, 0 but shown as 0, 5. The delays come from sei.buffering_period,
// with nal_count and vcl_count deciding the number of lines; the first VCL entry was never set and
// still shows, as 0. Closed, the text ends after the first name in number order.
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

// Types 0 and 1 are left out because they add detail lines of their own. Types 2 to 18 give 17
// names below the title, so type t is in lines[t - 1]; 19 to 40 and 1000 add no line.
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

// 9 still has an entry, reading reserved. 16 does not fit the four bits the field has in a stream,
// so it can be set only by hand and reads Unknown.
TEST(H264Sei, PictureStructuresOutsideTheTableReadUnknown) {
  H264HdrSEI sei = Sei({1});
  sei.pic_timing.pic_struct = 9;
  EXPECT_TRUE(HasLine(Text(CH264HdrSEIElement(0, sei), true), "pic_struct = 9 (reserved), num_clock_ts = 0"));
  sei.pic_timing.pic_struct = 16;
  EXPECT_TRUE(HasLine(Text(CH264HdrSEIElement(0, sei), true), "pic_struct = 16 (Unknown), num_clock_ts = 0"));
}

}  // namespace
