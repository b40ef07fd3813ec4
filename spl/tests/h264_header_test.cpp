// H.264 headers built bit by bit: every profile's sequence parameter set,
// the optional parts of each header, and values outside the standard's
// ranges, which fail the parse at once.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "spl/h264/h264_hdr_access_ud.h"
#include "spl/h264/h264_hdr_filler.h"
#include "spl/h264/h264_hdr_nu.h"
#include "spl/h264/h264_hdr_pict_par_set.h"
#include "spl/h264/h264_hdr_seq_par_set.h"
#include "spl/tests/h264_builder.h"
#include "spl/tests/h264_syntax_io.h"
#include "tests/support/bit_writer.h"

namespace {

using namespace SPL_H264;
using namespace spl_test;
using namespace spl_test::h264;
using test_support::BitWriter;

// Bytes in a heap block of exactly their size, so a read past them is caught.
struct Exact {
  // An empty vector still gets a block of one byte, while size stays 0, so the pointer is valid to
  // hand over and the parser is told there is nothing to read.
  explicit Exact(const std::vector<uint8_t>& bytes) : data(new uint8_t[bytes.empty() ? 1 : bytes.size()]), size(static_cast<uint32_t>(bytes.size())) {
    std::copy(bytes.begin(), bytes.end(), data.get());
  }
  std::unique_ptr<uint8_t[]> data;
  uint32_t size;
};

// Runs the header's own Syntax over a lister, so two headers compare equal when the same fields
// come out with the same values. Members that Syntax does not reach for the given header are left
// out of the comparison. The header is taken by value, so const objects can be listed and the run
// works on a copy. The context is whatever else Syntax needs, such as the SPS for a picture
// parameter set.
template <class Header, class... Context>
Fields Listed(Header header, const Context&... context) {
  H264SyntaxLister io;
  header.Syntax(io, context...);
  return io.fields;
}

// --- Sequence parameter sets ---------------------------------------------

struct ProfileCase {
  uint8_t profile_idc;
  bool chromaFields;  // the SPS carries chroma_format_idc and what follows it
};

// The parser has to decide from profile_idc alone whether the chroma fields follow the id. A wrong
// decision shifts each later field, which is why the test also checks fields far behind that
// point.
class H264SeqParSetProfiles : public testing::TestWithParam<ProfileCase> {};

// Written by hand, not with the syntax under test: chroma_format_idc 3,
// 10-bit, then the fields every profile has.
TEST_P(H264SeqParSetProfiles, ReadChromaFormatFieldsExactlyForTheHighProfiles) {
  BitWriter w;
  // profile_idc, a zero byte of constraint flags and reserved bits, level_idc 40, then the id 5.
  w.Bits(GetParam().profile_idc, 8).Bits(0, 8).Bits(40, 8).UE(5);
  // In order: chroma_format_idc 3, separate_colour_plane_flag 0, both bit depths 8 + 2, the
  // lossless flag 1 and no scaling matrix. The plane flag is coded only because chroma_format_idc
  // is 3.
  if (GetParam().chromaFields) w.UE(3).Bit(0).UE(2).UE(2).Bit(1).Bit(0);
  // Picture order count type 2 adds no fields of its own, so one reference frame, the gaps flag
  // and the size follow directly. The last four bits are frame_mbs_only_flag,
  // direct_8x8_inference_flag, no cropping and no VUI.
  w.UE(0).UE(2).UE(1).Bit(0).UE(21).UE(17).Bit(1).Bit(1).Bit(0).Bit(0).Trailing();
  const Exact unit(NalUnit(0x67, w.Take()));
  H264HdrSeqParSet sps;
  ASSERT_TRUE(sps.Parse(unit.data.get(), unit.size));
  EXPECT_EQ(sps.seq_parameter_set_id, 5u);
  // Without the fields the parser has to supply the inferred values: 4:2:0, 8 bits and no lossless
  // mode.
  EXPECT_EQ(sps.chroma_format_idc, GetParam().chromaFields ? 3u : 1u);
  EXPECT_EQ(sps.bit_depth_luma_minus8, GetParam().chromaFields ? 2u : 0u);
  EXPECT_EQ(sps.lossless_qpprime_flag, GetParam().chromaFields ? 1 : 0);
  EXPECT_EQ(sps.pic_order_cnt_type, 2);
  EXPECT_EQ(sps.pic_width_in_mbs_minus1, 21u);
  EXPECT_EQ(sps.pic_height_in_map_units_minus1, 17u);
  EXPECT_EQ(sps.frame_mbs_only_flag, 1);
}

INSTANTIATE_TEST_SUITE_P(Profiles, H264SeqParSetProfiles,
                         testing::Values(ProfileCase{100, true}, ProfileCase{110, true}, ProfileCase{122, true},
                                         ProfileCase{244, true}, ProfileCase{44, true}, ProfileCase{83, true},
                                         ProfileCase{86, true}, ProfileCase{118, true}, ProfileCase{128, true},
                                         ProfileCase{138, true}, ProfileCase{139, true}, ProfileCase{134, true},
                                         ProfileCase{135, true}, ProfileCase{144, true}, ProfileCase{66, false},
                                         ProfileCase{77, false}, ProfileCase{88, false}),
                         [](const auto& info) { return "Profile" + std::to_string(info.param.profile_idc); });

// A sequence parameter set with its optional parts switched on and many values at their limits:
// 255 offsets in the cycle, 32 CPB entries, 16 reordered frames. The tests below write it to
// bytes, parse it and compare, or cut it short.
H264HdrSeqParSet FullSeqParSet() {
  H264HdrSeqParSet sps = MakeSeqParSet(7);
  sps.profile_idc = 244;
  sps.chroma_format_idc = 3;
  sps.bit_depth_luma_minus8 = 2;
  sps.bit_depth_chroma_minus8 = 4;
  sps.seq_scaling_matrix_present_flag = 1;
  // Sets lists 0, 3, 6 and 9: two of the 4x4 lists and two of the 8x8 ones. Twelve flags are coded
  // only because chroma_format_idc is 3; other formats have eight.
  for (int i = 0; i < 12; i += 3) sps.scaling_matrix.scaling_list_present_flag[i] = 1;
  // List 0: 8, 9, 10 ... 23; list 3: the default; list 6 and 9: 16, then the
  // rest repeating 20 after four deltas.
  for (int j = 0; j < 16; ++j) sps.scaling_matrix.delta_scale[0][j] = j == 0 ? 0 : 1;
  // Scales start from 8, so a first delta of -8 gives 0, which in the first position selects the
  // default list.
  sps.scaling_matrix.delta_scale[3][0] = -8;
  for (int i : {6, 9}) {
    // From 8 the deltas give 16, 17, 18 and 20; then 20 - 20 = 0 ends the list, and the last scale
    // is repeated for the remaining entries.
    const int8_t deltas[] = {8, 1, 1, 2, -20};
    std::copy(std::begin(deltas), std::end(deltas), sps.scaling_matrix.delta_scale[i]);
  }
  sps.pic_order_cnt_type = 1;
  sps.offset_for_non_ref_pic = -5;
  sps.offset_for_top_to_bottom_field = 1;
  sps.num_ref_frames_in_pic_order_cnt_cycle = 255;
  // Odd entries are negative: the pairs 0 - 1, 2 - 3 up to 252 - 253 add up to -127, and the last
  // entry, 254, brings the sum to 127. Both signs and the full length of the cycle thus count in
  // the expected sum.
  for (int i = 0; i < 255; ++i) sps.offset_for_ref_frame[i] = i % 2 ? -i : i;
  // mb_adaptive_frame_field_flag is coded only when frame_mbs_only_flag is 0, so the two are set
  // together.
  sps.frame_mbs_only_flag = 0;
  sps.mb_adaptive_frame_field_flag = 1;
  sps.frame_cropping_flag = 1;
  sps.frame_crop_bottom_offset = 4;
  sps.vui_parameters_present_flag = 1;
  H264VuiParameters& v = sps.vui;
  v.aspect_ratio_info_present_flag = 1;
  // Only this value of aspect_ratio_idc is followed by an explicit width and height.
  v.aspect_ratio_idc = kExtendedSar;
  v.sar_width = 64;
  v.sar_height = 45;
  v.video_signal_type_present_flag = v.colour_description_present_flag = 1;
  v.colour_primaries = v.transfer_characteristics = v.matrix_coefficients = 1;
  v.chroma_loc_info_present_flag = 1;
  v.chroma_sample_loc_type_bottom_field = 5;
  v.timing_info_present_flag = 1;
  v.num_units_in_tick = 1001;
  v.time_scale = 60000;
  v.nal_hrd_parameters_present_flag = v.vcl_hrd_parameters_present_flag = 1;
  v.nal_hrd.cpb_cnt_minus1 = v.vcl_hrd.cpb_cnt_minus1 = 31;
  for (int i = 0; i < 32; ++i) {
    // The bit rates go into the NAL parameters and the alternating cbr flags into the VCL ones, so
    // the two sets differ and taking one for the other shows up in the comparison.
    v.nal_hrd.bit_rate_value_minus1[i] = 1000u * i;
    v.vcl_hrd.cbr_flag[i] = i % 2;
  }
  v.nal_hrd.initial_cpb_removal_delay_length_minus1 = 23;
  v.low_delay_hrd_flag = 1;
  v.pic_struct_present_flag = 1;
  v.bitstream_restriction_flag = 1;
  v.num_reorder_frames = 16;
  v.max_dec_frame_buffering = 16;
  return sps;
}

TEST(H264SeqParSet, EveryOptionalPartAtItsLimitReadsBackAsWritten) {
  const H264HdrSeqParSet written = FullSeqParSet();
  const Exact unit(SeqParSetBytes(written));
  H264HdrSeqParSet sps;
  ASSERT_TRUE(sps.Parse(unit.data.get(), unit.size));
  EXPECT_EQ(Listed(sps), Listed(written));
  // The sum of the 255 offsets above, whose signs alternate.
  EXPECT_EQ(sps.ExpectedDeltaPerPicOrderCntCycle(), 127);
  // A frame lasts two ticks: 2 * 1001 / 60000 s is 333,666.67 units of 100 ns, and the fraction is
  // cut off.
  EXPECT_EQ(sps.GetFrameDuration(), 333'666);
}

TEST(H264SeqParSet, ScalingListsHoldTheirEntriesColumnByColumn) {
  const Exact unit(SeqParSetBytes(FullSeqParSet()));
  H264HdrSeqParSet sps;
  ASSERT_TRUE(sps.Parse(unit.data.get(), unit.size));
  const H264ScalingMatrix& m = sps.scaling_matrix;
  // List 0 rises by one along the zig-zag scan: scan positions 0, 1, 2 are
  // (x 0, y 0), (1, 0), (0, 1); 15 is (3, 3).
  EXPECT_EQ(m.scaling_list_4x4[0][0], 8);
  // The index is x * 4 + y, so scan position 1, at x 1 and y 0, is entry 4 and scan position 2, at
  // x 0 and y 1, is entry 1. A row by row layout would swap the 9 and the 10.
  EXPECT_EQ(m.scaling_list_4x4[0][1 * 4 + 0], 9);
  EXPECT_EQ(m.scaling_list_4x4[0][0 * 4 + 1], 10);
  EXPECT_EQ(m.scaling_list_4x4[0][15], 23);
  EXPECT_EQ(m.use_default_scaling_matrix_flag[0], 0);
  EXPECT_EQ(m.use_default_scaling_matrix_flag[3], 1);
  EXPECT_EQ(m.scaling_list_4x4[3][0], 0) << "a default list is not filled in";
  // The 8x8 lists stop after five deltas: 16, 17, 18, 20 and 20 to the end.
  for (int list : {0, 3}) {
    // The count includes the delta that ends the list. The 8x8 lists are numbered from 6 in the
    // shared arrays, so 0 and 3 here are lists 6 and 9.
    EXPECT_EQ(m.delta_scale_count[6 + list], 5);
    EXPECT_EQ(m.scaling_list_8x8[list][0], 16);
    EXPECT_EQ(m.scaling_list_8x8[list][1 * 8 + 0], 17);
    EXPECT_EQ(m.scaling_list_8x8[list][63], 20);
  }
  EXPECT_EQ(m.scaling_list_present_flag[11], 0);
}

TEST(H264SeqParSet, ConstraintSet4And5AndTheReservedBitsDoNotFailTheParse) {
  H264HdrSeqParSet written = MakeSeqParSet();
  written.constraint_set4_flag = 1;
  written.reserved_zero_2bits = 2;
  const Exact unit(SeqParSetBytes(written));
  H264HdrSeqParSet sps;
  ASSERT_TRUE(sps.Parse(unit.data.get(), unit.size));
  // The four bits are read as one value: constraint_set4_flag 1, constraint_set5_flag 0, then the
  // two reserved bits 10.
  EXPECT_EQ(sps.reserved_zero_4bits, 0b1010);
}

struct RangeCase {
  const char* name;
  // Spoils one value of an otherwise valid header before it is written to bytes.
  std::function<void(H264HdrSeqParSet&)> change;
};

class H264SeqParSetRanges : public testing::TestWithParam<RangeCase> {};

// The failure must be reported as an invalid header, not as a truncated one: more data could not
// mend a value out of range.
TEST_P(H264SeqParSetRanges, FailTheParse) {
  H264HdrSeqParSet written = MakeSeqParSet();
  // Set before the change is applied, because chroma_format_idc and the bit depths are written
  // only for the high profiles. Under a profile without them, those cases would never reach the
  // bytes.
  written.profile_idc = 100;
  GetParam().change(written);
  const Exact unit(SeqParSetBytes(written));
  H264HdrSeqParSet sps;
  EXPECT_FALSE(sps.Parse(unit.data.get(), unit.size));
  EXPECT_FALSE(sps.IsValid());
  EXPECT_FALSE(sps.IsTruncated());
}

// Switches the VUI on along with giving access to it, since VUI fields are written only when the
// present flag is set.
H264VuiParameters& Vui(H264HdrSeqParSet& s) {
  s.vui_parameters_present_flag = 1;
  return s.vui;
}

INSTANTIATE_TEST_SUITE_P(
    OutOfRange, H264SeqParSetRanges,
    testing::Values(
        RangeCase{"SeqParameterSetId32", [](auto& s) { s.seq_parameter_set_id = 32; }},
        RangeCase{"ChromaFormatIdc4", [](auto& s) { s.chroma_format_idc = 4; }},
        RangeCase{"BitDepth15", [](auto& s) { s.bit_depth_chroma_minus8 = 7; }},
        RangeCase{"Log2MaxFrameNum17", [](auto& s) { s.log2_max_frame_num_minus4 = 13; }},
        RangeCase{"Log2MaxFrameNumOf40", [](auto& s) { s.log2_max_frame_num_minus4 = 36; }},
        RangeCase{"Log2MaxPicOrderCntLsb17", [](auto& s) { s.log2_max_pic_order_cnt_lsb_minus4 = 13; }},
        RangeCase{"PicOrderCntType3", [](auto& s) { s.pic_order_cnt_type = 3; }},
        RangeCase{"PocCycleOf256",
                  [](auto& s) {
                    // The length of the cycle is coded only for type 1. The value 256 is one more
                    // than the 255 allowed.
                    s.pic_order_cnt_type = 1;
                    s.num_ref_frames_in_pic_order_cnt_cycle = 256;
                  }},
        RangeCase{"SeventeenReferenceFrames", [](auto& s) { s.num_ref_frames = 17; }},
        RangeCase{"ChromaSampleLocType6",
                  [](auto& s) {
                    Vui(s).chroma_loc_info_present_flag = 1;
                    Vui(s).chroma_sample_loc_type_top_field = 6;
                  }},
        RangeCase{"CpbCountOf33",
                  [](auto& s) {
                    Vui(s).nal_hrd_parameters_present_flag = 1;
                    Vui(s).nal_hrd.cpb_cnt_minus1 = 32;
                  }},
        RangeCase{"CpbCountOfAMillion",
                  [](auto& s) {
                    Vui(s).vcl_hrd_parameters_present_flag = 1;
                    // A count far beyond the 32 allowed has to be refused when it is read, before
                    // it can drive a loop over the entries.
                    Vui(s).vcl_hrd.cpb_cnt_minus1 = 1u << 20;
                  }},
        RangeCase{"SeventeenReorderedFrames",
                  [](auto& s) {
                    Vui(s).bitstream_restriction_flag = 1;
                    Vui(s).num_reorder_frames = 17;
                  }}),
    [](const auto& info) { return info.param.name; });

TEST(H264SeqParSet, PocCycleLongerThanTheUnitFailsWithoutReadingOn) {
  // 255 offsets announced, the unit ends after two of them.
  BitWriter w;
  // Type 1 is followed by a zero flag, two offsets of 0 and a cycle length of 255. That length is
  // within the range, so it is the lack of bits after the offsets 1 and 2 that fails the parse.
  w.Bits(77, 8).Bits(0, 8).Bits(30, 8).UE(0).UE(0).UE(1).Bit(0).SE(0).SE(0).UE(255).SE(1).SE(2).Trailing();
  // The unit appended here supplies the start code that closes the parameter set. Without it the
  // data would simply end, and the header could count as truncated.
  const auto unit = Join({NalUnit(0x67, w.Take()), EndOfSequenceBytes()});
  const Exact exact(unit);
  H264HdrSeqParSet sps;
  EXPECT_FALSE(sps.Parse(exact.data.get(), exact.size));
  EXPECT_FALSE(sps.IsTruncated()) << "the next start code ends the unit";
}

TEST(H264SeqParSet, UnitCutByTheEndOfTheDataIsTruncated) {
  std::vector<uint8_t> bytes = SeqParSetBytes(FullSeqParSet());
  // Half the unit, with no start code behind it: the parser can't know that the rest will not
  // come, so it reports truncation in place of a plain failure.
  bytes.resize(bytes.size() / 2);
  const Exact unit(bytes);
  H264HdrSeqParSet sps;
  EXPECT_FALSE(sps.Parse(unit.data.get(), unit.size));
  EXPECT_TRUE(sps.IsTruncated());
}

struct DurationCase {
  const char* name;
  std::function<void(H264HdrSeqParSet&)> change;
  int64_t duration;  // 100 ns
};

class H264FrameDuration : public testing::TestWithParam<DurationCase> {};

TEST_P(H264FrameDuration, ComesFromTimingInformationElseFromTheFrameHeight) {
  H264HdrSeqParSet written = MakeSeqParSet();
  GetParam().change(written);
  const Exact unit(SeqParSetBytes(written));
  H264HdrSeqParSet sps;
  // The result is not asserted, because one case fails the parse on purpose with id 40 and still
  // expects a duration, the fallback of 333,333.
  sps.Parse(unit.data.get(), unit.size);
  EXPECT_EQ(sps.GetFrameDuration(), GetParam().duration);
}

// A frame takes two ticks, so tick 1 and scale 50 give 2 / 50 s, which is 400,000 units of 100 ns.
void Timing(H264HdrSeqParSet& s, uint32_t tick, uint32_t scale) {
  Vui(s).timing_info_present_flag = 1;
  s.vui.num_units_in_tick = tick;
  s.vui.time_scale = scale;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, H264FrameDuration,
    testing::Values(
        DurationCase{"Timing25", [](auto& s) { Timing(s, 1, 50); }, 400'000},
        DurationCase{"Timing2997Truncated", [](auto& s) { Timing(s, 1001, 60000); }, 333'666},
        DurationCase{"ZeroTimeScaleFallsBackToTheHeight", [](auto& s) { Timing(s, 1, 0); }, 400'000},
        DurationCase{"Height288", [](auto&) {}, 400'000},
        DurationCase{"Height576FromFieldMapUnits",
                     [](auto& s) {
                       // With this flag at 0 a map unit covers two macroblock rows: (17 + 1) * 2 *
                       // 16 = 576 lines.
                       s.frame_mbs_only_flag = 0;
                       s.pic_height_in_map_units_minus1 = 17;
                     },
                     400'000},
        DurationCase{"Height1088", [](auto& s) { s.pic_height_in_map_units_minus1 = 67; }, 333'333},
        DurationCase{"InvalidHeader", [](auto& s) { s.seq_parameter_set_id = 40; }, 333'333}),
    [](const auto& info) { return info.param.name; });

// --- Picture parameter sets ------------------------------------------------

H264HdrPictParSet ParsePictParSet(const H264HdrPictParSet& written, const H264HdrSeqParSet* sps = nullptr,
                                  bool* ok = nullptr) {
  // The same SPS is used for writing and for reading, since the layout of the PPS can depend on
  // it. The parsed header is returned even when the parse failed; callers that care pass ok.
  const Exact unit(PictParSetBytes(written, sps));
  H264HdrPictParSet pps;
  const bool parsed = pps.Parse(unit.data.get(), unit.size, sps);
  if (ok) *ok = parsed;
  return pps;
}

struct SliceGroupCase {
  const char* name;
  uint8_t mapType;
};

class H264SliceGroups : public testing::TestWithParam<SliceGroupCase> {};

// Each map type has its own fields, or none, between the type and the reference index counts. If
// the parser steps over too few or too many bits, the fields behind them no longer match.
TEST_P(H264SliceGroups, AreSteppedOverToTheFieldsAfterThem) {
  H264HdrPictParSet written = MakePictParSet(9, 2);
  written.num_slice_groups_minus1 = 7;
  written.slice_group_map_type = GetParam().mapType;
  // Fills the arrays for all the map types at once; only those belonging to the type under test
  // are written and listed.
  for (uint32_t i = 0; i < 8; ++i) written.run_length_minus1[i] = written.top_left[i] = written.bottom_right[i] = 50 + i;
  written.slice_group_change_direction_flag = 1;
  written.slice_group_change_rate_minus1 = 11;
  // Stands for 396 map units. For explicit ids the count has to agree with the sequence's own, or
  // the parse fails, as a later test shows.
  written.pic_size_in_map_units_minus1 = 395;
  written.weighted_bipred_idc = 2;
  written.chroma_qp_index_offset = -7;
  written.redundant_pic_cnt_present_flag = 1;
  // The SPS has the id 2 that the PPS names. One with another id would not be used.
  const H264HdrSeqParSet sps = Parsed(MakeSeqParSet(2));
  bool ok = false;
  const H264HdrPictParSet pps = ParsePictParSet(written, &sps, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(Listed(pps, &sps), Listed(written, &sps));
}

INSTANTIATE_TEST_SUITE_P(MapTypes, H264SliceGroups,
                         testing::Values(SliceGroupCase{"RunLengths", 0}, SliceGroupCase{"Dispersed", 1},
                                         SliceGroupCase{"Rectangles", 2}, SliceGroupCase{"BoxOut", 3},
                                         SliceGroupCase{"Raster", 4}, SliceGroupCase{"Wipe", 5},
                                         SliceGroupCase{"ExplicitIds", 6}),
                         [](const auto& info) { return info.param.name; });

TEST(H264PictParSet, SliceGroupCountsOutOfRangeFailTheParse) {
  // The first value means nine groups, one more than allowed; the second is large enough that
  // looping over it would run far past the per-group arrays.
  for (uint32_t groups : {8u, 1u << 30}) {
    H264HdrPictParSet written = MakePictParSet();
    written.num_slice_groups_minus1 = groups;
    bool ok = true;
    ParsePictParSet(written, nullptr, &ok);
    EXPECT_FALSE(ok) << groups;
  }
}

TEST(H264PictParSet, SliceGroupIdsBeyondTheUnitEndTheParseAtTheUnitEnd) {
  // Two million map units announced, a few bytes of ids present.
  BitWriter w;
  // Two groups with map type 6, so each id takes one bit and the 16 bits of 0xA5A5 hold only the
  // first sixteen ids. No SPS is passed to the parse, so the announced count can't be compared
  // with a picture size and the end of the unit has to stop the reading.
  w.UE(0).UE(0).Bit(0).Bit(0).UE(1).UE(6).UE(2'000'000).Bits(0xA5A5, 16).Trailing();
  const Exact unit(Join({NalUnit(0x68, w.Take()), EndOfSequenceBytes()}));
  H264HdrPictParSet pps;
  EXPECT_FALSE(pps.Parse(unit.data.get(), unit.size));
  EXPECT_FALSE(pps.IsTruncated());
}

TEST(H264PictParSet, SliceGroupIdsMustCoverTheSequencesMapUnits) {
  const H264HdrSeqParSet sps = Parsed(MakeSeqParSet());
  H264HdrPictParSet written = MakePictParSet();
  written.num_slice_groups_minus1 = 1;
  written.slice_group_map_type = 6;
  written.pic_size_in_map_units_minus1 = static_cast<uint32_t>(sps.PicSizeInMapUnits());  // one too many
  bool ok = true;
  ParsePictParSet(written, &sps, &ok);
  EXPECT_FALSE(ok);
  // Now the number of ids equals the sequence's map units, and the same PPS parses.
  written.pic_size_in_map_units_minus1 -= 1;
  ParsePictParSet(written, &sps, &ok);
  EXPECT_TRUE(ok);
}

// The optional fields after redundant_pic_cnt_present_flag are there only
// when bits other than the stop bit remain.
TEST(H264PictParSet, OptionalFieldsAreReadWhenTheUnitHasThem) {
  H264HdrPictParSet without = MakePictParSet();
  without.chroma_qp_index_offset = 3;
  const H264HdrPictParSet plain = ParsePictParSet(without);
  EXPECT_EQ(plain.more_rbsp_data_flag, 0);
  EXPECT_EQ(plain.second_chroma_qp_index_offset, 3) << "inferred";

  H264HdrPictParSet with = without;
  with.more_rbsp_data_flag = 1;
  with.transform_8x8_mode_flag = 1;
  // Differs from the first offset of 3, so a value that was inferred and not read would show.
  with.second_chroma_qp_index_offset = -12;
  bool ok = false;
  const H264HdrPictParSet extended = ParsePictParSet(with, nullptr, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(extended.more_rbsp_data_flag, 1);
  EXPECT_EQ(extended.transform_8x8_mode_flag, 1);
  EXPECT_EQ(extended.second_chroma_qp_index_offset, -12);
}

// A 4:4:4 sequence with the 8x8 transform has six 8x8 lists, not two: read
// without its SPS the last lists would be taken for other fields.
TEST(H264PictParSet, ScalingListsOfA444SequenceNeedItsSequenceParameterSet) {
  H264HdrSeqParSet seq = MakeSeqParSet(4);
  seq.profile_idc = 244;
  seq.chroma_format_idc = 3;
  const H264HdrSeqParSet sps = Parsed(seq);
  H264HdrPictParSet written = MakePictParSet(0, 4);
  written.more_rbsp_data_flag = written.transform_8x8_mode_flag = written.pic_scaling_matrix_present_flag = 1;
  // Only the last of the twelve lists is present, so it is reached only if all the flags before it
  // are read.
  written.scaling_matrix.scaling_list_present_flag[11] = 1;
  // The first scale is 8 + 5 = 13. The deltas after it are 0, so 13 carries through to the last
  // entry.
  written.scaling_matrix.delta_scale[11][0] = 5;
  written.second_chroma_qp_index_offset = 7;
  const Exact unit(PictParSetBytes(written, &sps));

  H264HdrPictParSet pps;
  ASSERT_TRUE(pps.Parse(unit.data.get(), unit.size, &sps));
  EXPECT_EQ(pps.scaling_matrix.scaling_list_8x8[5][63], 13);
  EXPECT_EQ(pps.second_chroma_qp_index_offset, 7);

  uint32_t spsId = 0;
  // The peek starts behind the four bytes of the start code. It yields the id before the full
  // parse, which is how a caller can find the SPS that the parse needs.
  ASSERT_TRUE(H264HdrPictParSet::PeekSeqParameterSetId(unit.data.get() + 4, unit.size - 4, &spsId));
  EXPECT_EQ(spsId, 4u);
  seq.seq_parameter_set_id = 5;
  const H264HdrSeqParSet other = Parsed(seq);
  // With the SPS ignored, only eight list flags are read. The four flags left over, 0001, and the
  // first bits of the delta, 000, are then taken for the second chroma offset and read as 4.
  ASSERT_TRUE(pps.Parse(unit.data.get(), unit.size, &other));
  EXPECT_NE(pps.second_chroma_qp_index_offset, 7) << "an SPS with another id is not used";
}

TEST(H264PictParSet, PicInitQpBelowTheRangeOfTheBitDepthFails) {
  H264HdrSeqParSet sps = MakeSeqParSet();
  H264HdrPictParSet written = MakePictParSet();
  written.pic_init_qp_minus26 = -27;  // -(26 + 0) is the least at 8 bits
  bool ok = true;
  const H264HdrSeqParSet eightBits = Parsed(sps);
  ParsePictParSet(written, &eightBits, &ok);
  EXPECT_FALSE(ok);
  // The bit depth is coded only for the high profiles, so the profile has to change with it.
  sps.profile_idc = 110;
  // Each extra bit of depth lowers the limit by 6: -(26 + 6 * 2) = -38, which lets -27 through.
  sps.bit_depth_luma_minus8 = 2;  // 10 bits: down to -38
  const H264HdrSeqParSet tenBits = Parsed(sps);
  ParsePictParSet(written, &tenBits, &ok);
  EXPECT_TRUE(ok);
}

// --- Units without a syntax of their own ----------------------------------

TEST(H264OtherUnits, AccessUnitDelimiterKeepsItsPrimaryPictureType) {
  const Exact unit(AccessUnitDelimiterBytes(5));
  H264HdrAccessUD aud;
  ASSERT_TRUE(aud.Parse(unit.data.get(), unit.size));
  EXPECT_EQ(aud.primary_pic_type, 5);
  EXPECT_EQ(aud.start_code_length, 4);
  H264HdrFiller filler;
  // The header is sound, but its type is that of a delimiter: each parser accepts only its own
  // unit type.
  EXPECT_FALSE(filler.Parse(unit.data.get(), unit.size));
}

TEST(H264OtherUnits, FillerDataIsRecognisedByItsType) {
  const Exact unit(FillerBytes(300));
  H264HdrFiller filler;
  EXPECT_TRUE(filler.Parse(unit.data.get(), unit.size));
  H264HdrAccessUD aud;
  EXPECT_FALSE(aud.Parse(unit.data.get(), unit.size));
}

struct NalHeaderCase {
  const char* name;
  std::vector<uint8_t> bytes;
  bool valid;
  // Checked for rejected headers too: the length is set as soon as a start code is found and is 0
  // only when there is none.
  uint8_t startCodeLength;
};

class H264NalUnitHeader : public testing::TestWithParam<NalHeaderCase> {};

TEST_P(H264NalUnitHeader, IsValidForTypes1To12WithoutTheForbiddenBit) {
  const Exact unit(GetParam().bytes);
  H264HdrNU nu;
  EXPECT_EQ(nu.Parse(unit.data.get(), unit.size), GetParam().valid);
  EXPECT_EQ(nu.start_code_length, GetParam().startCodeLength);
}

// The low five bits of the byte after the start code are the type: 0x41 is type 1, 0x0C is 12, the
// highest accepted, and 0x0F is 15. In 0x81 the type is 1 as well, but the top bit is set.
INSTANTIATE_TEST_SUITE_P(
    Cases, H264NalUnitHeader,
    testing::Values(NalHeaderCase{"SliceAfterFourByteCode", {0, 0, 0, 1, 0x41}, true, 4},
                    NalHeaderCase{"SliceAfterThreeByteCode", {0, 0, 1, 0x41}, true, 3},
                    NalHeaderCase{"Filler", {0, 0, 1, 0x0C}, true, 3},
                    NalHeaderCase{"SubsetSeqParSet", {0, 0, 1, 0x0F}, false, 3},
                    NalHeaderCase{"TypeZero", {0, 0, 1, 0x00}, false, 3},
                    NalHeaderCase{"ForbiddenBit", {0, 0, 1, 0x81}, false, 3},
                    NalHeaderCase{"NoStartCode", {0, 1, 0, 0x41}, false, 0},
                    NalHeaderCase{"StartCodeOnly", {0, 0, 1}, false, 3}),
    [](const auto& info) { return info.param.name; });

}  // namespace
