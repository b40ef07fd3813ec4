// The SEI dumps over records built by hand: payload kinds x264 never writes,
// the branches of picture timing, the bounds of every per-entry list, and
// records that name sets the view does not hold. One row per case: records,
// an optional change refreshed in a second step, and the lines the rendered
// tree must and must not hold afterwards.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mainprog/views/avc/sei_dumper.h"
#include "mainprog/views/avc/sei_user_data_dumper.h"
#include "mainprog/views/tree/tests/tree_rendering.h"

namespace {

using namespace avc_records;

// Holds the input of one case. Both parts start value-initialised, so a field that a case does not
// set reads as zero or absent, and several cases rely on that.
struct Records {
  std::unique_ptr<AvcSpsRecord[]> sps{new AvcSpsRecord[kAvcSpsSlots]()};
  std::unique_ptr<AvcSeiRecord> sei{new AvcSeiRecord()};
  std::span<const AvcSpsRecord> SpsTable() const { return {sps.get(), kAvcSpsSlots}; }
};

// SPS 0 held, with VUI, a NAL HRD of one schedule and pic_struct present.
void MakeBase(Records& r) {
  AvcSpsRecord& s = r.sps[0];
  s.valid = 1;
  s.vui_parameters_present_flag = 1;
  // The VCL flag stays 0, so the VclHrdBpPresentFlag branch is expected grey throughout.
  // cpb_cnt_minus1 also stays 0, which means one schedule, and time_offset_length stays 0, which
  // closes the time_offset branch.
  s.vui.nal_hrd_parameters_present_flag = 1;
  s.vui.pic_struct_present_flag = 1;
}

// The count and the bytes are separate fields, and a shorter second call leaves old bytes behind:
// after "abc" and then "x", b and c are still in the record. The dump must go by byte_count to
// show one line.
void UserData(Records& r, const std::vector<uint8_t>& bytes) {
  r.sei->user_data_unregistered.present = 1;
  r.sei->user_data_unregistered.byte_count = static_cast<int32_t>(bytes.size());
  // An empty vector may return a null data(), which memcpy must not be given even for a length of
  // zero.
  if (!bytes.empty()) std::memcpy(r.sei->user_data_unregistered_bytes, bytes.data(), bytes.size());
}

// seq_parameter_set_id stays 0, so the message refers to the SPS that MakeBase filled. Which
// pic_timing branches are shown depends on that set as well as on this record.
void PicTiming(Records& r, int picStruct) {
  r.sei->pic_timing.present = 1;
  r.sei->pic_timing.pic_struct = picStruct;
}

void RecoveryPoint(Records& r) {
  // In order: present, recovery_frame_cnt 5, exact_match_flag 1, broken_link_flag 0 and
  // changing_slice_group_idc 2. Apart from present, these are the four lines the first case
  // expects.
  r.sei->recovery_point = {1, 5, 1, 0, 2};
}

// The expected texts are plain substrings of the whole rendered tree and may span several lines,
// so indentation and line order count. The steps are function pointers, so a lambda used for one
// cannot capture anything.
struct SeiCase {
  const char* name;
  void (*prepare)(Records&);
  void (*change)(Records&);  // applied before a second refresh; nullptr: one refresh
  std::vector<std::string> shown;
  std::vector<std::string> notShown;
};

std::string Render(const SeiCase& c) {
  Records records;
  MakeBase(records);
  c.prepare(records);
  HeaderTreeTarget tree(kWindowText, kGreyText);
  SeiDumper dumper;
  // Attach comes first because it tells the dumper which tree and parent to write to; Update then
  // fills the block from the records.
  dumper.Attach(&tree, kTreeRoot, 0);
  dumper.Update(records.sei.get(), records.SpsTable());
  if (c.change) {
    c.change(records);
    // The same dumper and tree take the second refresh, so lines from the first are still there
    // when it starts. This is what lets a case check that old lines vanish and new ones are put in
    // the right place.
    dumper.Update(records.sei.get(), records.SpsTable());
  }
  return RenderTree(tree);
}

class AvcSeiCase : public testing::TestWithParam<SeiCase> {};

TEST_P(AvcSeiCase, ShowsTheExpectedLines) {
  const std::string rendered = Render(GetParam());
  // EXPECT rather than ASSERT, so one run reports every missing or unexpected text of a case and
  // not just the first.
  for (const std::string& lines : GetParam().shown)
    EXPECT_NE(rendered.find(lines), std::string::npos) << "missing:\n" << lines << "\nin:\n" << rendered;
  for (const std::string& lines : GetParam().notShown)
    EXPECT_EQ(rendered.find(lines), std::string::npos) << "unexpected:\n" << lines << "\nin:\n" << rendered;
}

// Each row gives name, preparation, change, texts shown and texts not shown. In the expected text
// "(grey)" marks the lines of a branch the records do not take, whose values read "na"; per-entry
// lines of such a branch are not made at all.
const SeiCase kPayloadCases[] = {
    {"RecoveryPointAloneIsOneBlockOfFourLines", &RecoveryPoint, nullptr,
     {"[00]sei() { [b]\n"
      "  recovery_point() { [b]\n"
      "    recovery_frame_cnt = 5\n"
      "    exact_match_flag = 1 (true)\n"
      "    broken_link_flag = 0 (false)\n"
      "    changing_slice_group_idc = 2\n"
      "    } [b]\n"
      "  } [b]\n"},
     {"buffering_period", "pic_timing"}},
    {"UserDataShowsBytesAsHexAndCharacters", [](Records& r) { UserData(r, {'a', 'b', 'c'}); }, nullptr,
     {"    for (i = 16; i < payloadSize(3); i++ ) [b]\n"
      "      user_data_payload_byte[0000] = 0x61 'a'\n"
      "      user_data_payload_byte[0001] = 0x62 'b'\n"
      "      user_data_payload_byte[0002] = 0x63 'c'\n"
      "    } [b]\n"},
     {"[0003]"}},
    {"UserDataUnprintableBytesShowADot", [](Records& r) { UserData(r, {0x00, 0x0a, 0x7f, 0xff, 0x20, 0x7e}); }, nullptr,
     {"= 0x00 '.'\n", "= 0x0a '.'\n", "= 0x7f '.'\n", "= 0xff '.'\n", "= 0x20 ' '\n", "= 0x7e '~'\n"}, {}},
    {"UserDataUuidIsThirtyTwoLowerCaseDigits",
     [](Records& r) {
       UserData(r, {});
       // The bytes run from 0xA0 + 0 = a0 to 0xA0 + 15 = af, so a swapped or dropped byte would be
       // visible. The uuid is shown even though the payload itself has no bytes.
       for (uint8_t i = 0; i < 16; ++i) r.sei->user_data_unregistered.uuid_iso_iec_11578[i] = static_cast<uint8_t>(0xA0 + i);
     },
     nullptr, {"    uuid_iso_iec_11578 = 0xa0a1a2a3a4a5a6a7a8a9aaabacadaeaf\n", "payloadSize(0)"}, {"user_data_payload_byte"}},
    {"UserDataBeyondTheRecordShowsTheBytesItHolds",
     [](Records& r) {
       UserData(r, {});
       // Set directly, because UserData would copy as many bytes as it counts. The loop line
       // repeats the claimed 1000000, while the byte lines end at index 4095, the last one the
       // record holds.
       r.sei->user_data_unregistered.byte_count = 1'000'000;
     },
     nullptr, {"payloadSize(1000000)", "user_data_payload_byte[4095] = 0x00 '.'\n"}, {"[4096]"}},
    {"UserDataLinesAreMadeAgainForANewCount", [](Records& r) { UserData(r, {'a', 'b', 'c'}); },
     [](Records& r) { UserData(r, {'x'}); },
     {"    for (i = 16; i < payloadSize(1); i++ ) [b]\n      user_data_payload_byte[0000] = 0x78 'x'\n    } [b]\n"},
     {"payloadSize(3)", "[0001]"}},
    {"PicStructFiveShowsThreeClockTimestamps", [](Records& r) { PicTiming(r, 5); }, nullptr,
     {"    pic_struct = 5 (top field, bottom field, top field repeated, in that order)\n",
      "      clock_timestamp_flag[2] = 0 (false)\n"},
     {"clock_timestamp_flag[3]"}},
    {"PicStructNineShowsNoClockTimestamp", [](Records& r) { PicTiming(r, 9); }, nullptr,
     {"      pic_struct = 9 (reserved)\n      for (i = 0; i < NumClockTS; i++) { [b]\n        } [b]\n      } [b]\n"},
     {"clock_timestamp_flag"}},
    {"PicStructOutOfRangeShowsNoClockTimestamp", [](Records& r) { PicTiming(r, -7); }, nullptr,
     {"    pic_struct = -7 (error)\n"}, {"clock_timestamp_flag"}},
    {"ClockTimestampGroupsFollowPicStruct", [](Records& r) { PicTiming(r, 8); }, [](Records& r) { PicTiming(r, 3); },
     {"        clock_timestamp_flag[1] = 0 (false)\n", "        } [b]\n      } [b]\n    } [b]\n  } [b]\n"},
     {"clock_timestamp_flag[2]"}},
    {"FullTimestampShowsItsThreeValues",
     [](Records& r) {
       PicTiming(r, 0);
       // The length comes from the SPS's HRD, not from the SEI message. With 24 the test
       // "time_offset_length > 0" holds and the stored -12 is shown; with the base value of 0 it
       // would be "na".
       r.sps[0].vui.nal_hrd.time_offset_length = 24;
       // full_timestamp_flag is 1 while the seconds, minutes and hours flags are all 0. The values
       // 33, 44 and 5 must still appear, since the full form does not consult those flags, and the
       // branch that does is grey.
       r.sei->pic_timing.clock[0] = {1, 1, 0, 4, 1, 0, 1, 24, 0, 33, 0, 44, 0, 5, -12};
     },
     nullptr,
     {"          ct_type = 1 (interlaced)\n",
      "          counting_type = 4 (dropping of the two lowest (value 0 and 1) n_frames counts when seconds_value is "
      "equal to 0 and minutes_value is not an integer multiple of 10)\n",
      "          if (full_timestamp_flag) { [b]\n            seconds_value = 33\n            minutes_value = 44\n"
      "            hours_value = 5\n          } else { [b] (grey)\n            seconds_flag = na (grey)\n",
      "          if (time_offset_length > 0) [b]\n            time_offset = -12\n          } [b]\n"},
     {}},
    {"PartialTimestampStopsWhereItsFlagsStop",
     [](Records& r) {
       PicTiming(r, 0);
       // Here full_timestamp_flag is 0, so the flags are followed one by one. seconds_flag is 1
       // and shows 7, but minutes_flag is 0 and ends the chain: the stored minutes 8, hours_flag 1
       // and hours 9 must all stay hidden.
       r.sei->pic_timing.clock[0] = {1, 0, 0, 9, 0, 0, 0, 3, 1, 7, 0, 8, 1, 9, 0};
     },
     nullptr,
     {"          counting_type = 9 (reserved)\n",
      "          if (full_timestamp_flag) { [b] (grey)\n            seconds_value = na (grey)\n",
      "            seconds_flag = 1\n            if (seconds_flag) { [b]\n              seconds_value = 7\n"
      "              minutes_flag = 0 (false)\n              if (minutes_flag) { [b] (grey)\n"
      "                minutes_value = na (grey)\n                hours_flag = na (grey)\n",
      "          if (time_offset_length > 0) [b] (grey)\n            time_offset = na (grey)\n"},
     {}},
    {"PicTimingNamingASetOutOfRangeShowsEveryBranchAbsent",
     [](Records& r) {
       PicTiming(r, 3);
       // No set can have this id, so the table must not be indexed with it. Without a set no
       // presence flag is known, and even the stored pic_struct 3 is shown as "na".
       r.sei->pic_timing.seq_parameter_set_id = 200;
     },
     nullptr,
     {"    if (CpbDpbDelaysPresentFlag) { [b] (grey)\n      cpb_removal_delay = na (grey)\n",
      "    if (pic_struct_present_flag) { [b] (grey)\n      pic_struct = na (grey)\n"},
     {"clock_timestamp_flag"}},
    {"PicTimingNamingASetNotHeldShowsEveryBranchAbsent",
     [](Records& r) {
       PicTiming(r, 3);
       // Slot 4 exists but its valid field is 0. The result must match that of an id outside the
       // table, so a range check alone is not enough.
       r.sei->pic_timing.seq_parameter_set_id = 4;
     },
     nullptr, {"    if (CpbDpbDelaysPresentFlag) { [b] (grey)\n", "    if (pic_struct_present_flag) { [b] (grey)\n"}, {}},
    {"BufferingPeriodShowsEveryNalSchedule",
     [](Records& r) {
       // A value of 1 means two schedules, 0 and 1. Only entry 1 gets numbers, so reading the
       // wrong index would show zeros, and a line [02] would mean one schedule too many.
       r.sps[0].vui.nal_hrd.cpb_cnt_minus1 = 1;
       r.sei->buffering_period.present = 1;
       r.sei->buffering_period.nal_initial_cpb_removal_delay[1] = 900;
       r.sei->buffering_period.nal_initial_cpb_removal_delay_offset[1] = 30;
     },
     nullptr,
     {"    seq_parameter_set_id = 0\n    if (NalHrdBpPresentFlag) { [b]\n",
      "        initial_cpb_removal_delay[01] = 900\n        initial_cpb_removal_delay_offset[01] = 30\n        } [b]\n"
      "      } [b]\n    if (VclHrdBpPresentFlag) { [b] (grey)\n"},
     {"[02]"}},
    {"BufferingPeriodMakesScheduleLinesALaterSetNeeds",
     [](Records& r) { r.sei->buffering_period.present = 1; },
     [](Records& r) {
       // The first refresh sees one schedule and makes one pair of lines. Raising the SPS's count
       // to 31 means 32 schedules, so the second refresh has to add lines up to index 31 although
       // the SEI message was present all along.
       r.sps[0].vui.nal_hrd.cpb_cnt_minus1 = 31;
       r.sei->buffering_period.nal_initial_cpb_removal_delay[31] = 77;
     },
     {"        initial_cpb_removal_delay[31] = 77\n        initial_cpb_removal_delay_offset[31] = 0\n        } [b]\n"}, {}},
    {"BufferingPeriodNamingASetOutOfRangeShowsBothBlocksAbsent",
     [](Records& r) {
       r.sei->buffering_period.present = 1;
       // H.264 allows set ids 0 to 31, so 32 is the first one outside. The id is still printed as
       // it stands, while both HRD branches turn grey and no schedule line is made.
       r.sei->buffering_period.seq_parameter_set_id = 32;
     },
     nullptr,
     {"    seq_parameter_set_id = 32\n    if (NalHrdBpPresentFlag) { [b] (grey)\n",
      "    if (VclHrdBpPresentFlag) { [b] (grey)\n"},
     {"initial_cpb_removal_delay"}},
    {"BufferingPeriodNamingANegativeSetShowsBothBlocksAbsent",
     [](Records& r) {
       r.sei->buffering_period.present = 1;
       // The lower bound has to be checked too: a test of the upper limit alone would accept -1
       // and read before the table.
       r.sei->buffering_period.seq_parameter_set_id = -1;
     },
     nullptr, {"    if (NalHrdBpPresentFlag) { [b] (grey)\n"}, {"initial_cpb_removal_delay"}},
    {"PanScanCancelledGreysItsRectangles",
     [](Records& r) {
       r.sei->pan_scan_rect.present = 1;
       // The cancel flag closes the whole branch below it, so the rectangle count is "na" and no
       // rectangle lines exist, whatever the record holds for them.
       r.sei->pan_scan_rect.pan_scan_rect_cancel_flag = 1;
     },
     nullptr,
     {"    pan_scan_rect_cancel_flag = 1 (true)\n    if (!pan_scan_rect_cancel_flag) { [b] (grey)\n"
      "      pan_scan_cnt_minus1 = na (grey)\n"},
     {"pan_scan_rect_left_offset"}},
    {"PanScanShowsThreeRectangles",
     [](Records& r) {
       // After present come the id 7, the cancel flag 0 and a count minus one of 2, hence three
       // rectangles. Each is stored as left, right, top, bottom, so the third gives -9, 10, 11 and
       // 12; the negative value checks that offsets are signed.
       r.sei->pan_scan_rect = {1, 7, 0, 2, {{1, 2, 3, 4}, {5, 6, 7, 8}, {-9, 10, 11, 12}}, 1};
     },
     nullptr,
     {"    pan_scan_rect_id = 7\n",
      "        pan_scan_rect_left_offset[2] = -9\n        pan_scan_rect_right_offset[2] = 10\n"
      "        pan_scan_rect_top_offset[2] = 11\n        pan_scan_rect_bottom_offset[2] = 12\n        } [b]\n"
      "      pan_scan_rect_repetition_period = 1\n      } [b]\n"},
     {}},
    {"PanScanClaimingMoreRectanglesShowsThree",
     [](Records& r) { r.sei->pan_scan_rect = {1, 0, 0, 1000, {}, 0}; }, nullptr,
     {"pan_scan_rect_bottom_offset[2]"}, {"offset[3]"}},
    {"SubSeqInfoWithFrameNum",
     [](Records& r) { r.sei->sub_seq_info = {1, 3, 65535, 1, 0, 1, 1, 12}; }, nullptr,
     {"  sub_seq_info() { [b]\n    sub_seq_layer_num = 3\n    sub_seq_id = 65535\n    first_ref_pic_flag = 1 (true)\n"
      "    leading_non_ref_pic_flag = 0 (false)\n    last_pic_flag = 1 (true)\n    sub_seq_frame_num_flag = 1 (true)\n"
      "    if_sub_seq_frame_num_flag [b]\n      sub_seq_frame_num = 12\n    } [b]\n"},
     {}},
    {"SubSeqInfoWithoutFrameNum", [](Records& r) { r.sei->sub_seq_info = {1, 0, 0, 0, 0, 0, 0, 12}; }, nullptr,
     {"    if_sub_seq_frame_num_flag [b] (grey)\n      sub_seq_frame_num = na (grey)\n"}, {}},
    {"OneSubSeqLayer",
     [](Records& r) {
       r.sei->sub_seq_layer_characteristics.present = 1;
       // num_sub_seq_layers_minus1 stays 0, which still means one layer, so line [000] is expected
       // and [001] is not.
       r.sei->sub_seq_layer_characteristics.average_bit_rate[0] = 640;
     },
     nullptr,
     {"    num_sub_seq_layers_minus1 = 0\n    for (layer = 0; layer <= num_sub_seq_layers_minus1; layer++) { [b]\n"
      "      accurate_statistics_flag[000] = 0\n      average_bit_rate[000] = 640\n      average_frame_rate[000] = 0\n"
      "      } [b]\n"},
     {"[001]"}},
    {"TwoHundredFiftySixSubSeqLayers",
     [](Records& r) {
       r.sei->sub_seq_layer_characteristics.present = 1;
       // The count is stored minus one, so 255 gives 256 layers with indexes 000 to 255. The value
       // in the last entry shows that the list reaches its end without going past it.
       r.sei->sub_seq_layer_characteristics.num_sub_seq_layers_minus1 = 255;
       r.sei->sub_seq_layer_characteristics.average_frame_rate[255] = 65535;
     },
     nullptr, {"      average_frame_rate[255] = 65535\n      } [b]\n"}, {"[256]"}},
    {"UserDataRegisteredIsAnEmptyBlock",
     [](Records& r) {
       r.sei->user_data_registered_itu_t_t35.present = 1;
       // The three bytes announced here produce no lines: for this kind only the opening and
       // closing lines of the block are expected.
       r.sei->user_data_registered_itu_t_t35.byte_count = 3;
     },
     nullptr, {"[00]sei() { [b]\n  user_data_registered_itu_t_t35() { [b]\n    } [b]\n  } [b]\n"}, {}},
    {"EveryKindWithoutShownFieldsIsAnEmptyBlock",
     [](Records& r) {
       AvcSeiRecord& s = *r.sei;
       // Fourteen kinds are switched on together. The expected text is one unbroken string, so it
       // also fixes the order of the blocks and rules out anything between them.
       s.filler_payload.present = s.dec_ref_pic_marking_repetition.present = s.spare_pic.present = 1;
       s.scene_info.present = s.sub_seq_characteristics.present = s.full_frame_freeze.present = 1;
       s.full_frame_freeze_release.present = s.full_frame_snapshot.present = 1;
       s.progressive_refinement_segment_start.present = s.progressive_refinement_segment_end.present = 1;
       s.motion_constrained_slice_group_set.present = s.film_grain_characteristics.present = 1;
       s.deblocking_filter_display_preference.present = s.stereo_video_info.present = 1;
     },
     nullptr,
     {"[00]sei() { [b]\n  filler_payload() { [b]\n    } [b]\n  dec_ref_pic_marking_repetition() { [b]\n    } [b]\n"
      "  spare_pic() { [b]\n    } [b]\n  scene_info() { [b]\n    } [b]\n  sub_seq_characteristics() { [b]\n    } [b]\n"
      "  full_frame_freeze() { [b]\n    } [b]\n  full_frame_freeze_release() { [b]\n    } [b]\n"
      "  full_frame_snapshot() { [b]\n    } [b]\n  progressive_refinement_segment_start() { [b]\n    } [b]\n"
      "  progressive_refinement_segment_end() { [b]\n    } [b]\n  motion_constrained_slice_group_set() { [b]\n"
      "    } [b]\n  film_grain_characteristics() { [b]\n    } [b]\n"
      "  deblocking_filter_display_preference() { [b]\n    } [b]\n  stereo_video_info() { [b]\n    } [b]\n  } [b]\n"},
     {}},
    {"AKindTheNextRecordLacksDisappears",
     [](Records& r) {
       RecoveryPoint(r);
       // Both kinds are present at first, so the second refresh must remove the recovery_point
       // block and leave pic_timing standing.
       PicTiming(r, 0);
     },
     [](Records& r) { r.sei->recovery_point.present = 0; }, {"  pic_timing() { [b]\n"}, {"recovery_point"}},
    {"AKindThatAppearsLaterIsAppendedBeforeTheClosingLine", &RecoveryPoint,
     [](Records& r) { r.sei->buffering_period.present = 1; },
     {"    changing_slice_group_idc = 2\n    } [b]\n  buffering_period() { [b]\n",
      "      } [b] (grey)\n    } [b]\n  } [b]\n"},
     {}},
};

// GoogleTest finds this overload through the parameter's namespace and uses it to print a case.
// Without it, a failure would show the struct as raw bytes.
void PrintTo(const SeiCase& c, std::ostream* os) { *os << c.name; }

// The row name becomes part of the test name, so names in the table must be unique and made of
// letters, digits and underscores only.
std::string CaseName(const testing::TestParamInfo<SeiCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Payloads, AvcSeiCase, testing::ValuesIn(kPayloadCases), CaseName);

TEST(AvcSeiDump, PayloadKindsBeyondTheRecordHaveNoBlock) {
  // The record's kinds are numbered 0 to 21, so 22 and -1 are the nearest values outside on either
  // side. Callers get a null dumper for them and have to check for it.
  EXPECT_EQ(MakeSeiPayloadDumper(22), nullptr);
  EXPECT_EQ(MakeSeiPayloadDumper(-1), nullptr);
  EXPECT_TRUE(AvcSeiPayloadName(22).empty());
  AvcSeiRecord* none = nullptr;
  HeaderTreeTarget tree(kWindowText, kGreyText);
  SeiDumper dumper;
  dumper.Attach(&tree, kTreeRoot, 0);
  // With neither a record nor any sets the block is reduced to its opening and closing lines, so a
  // null record must not be read.
  dumper.Update(none, {});
  EXPECT_EQ(RenderTree(tree), "[00]sei() { [b]\n  } [b]\n");
}

}  // namespace
