// H.264 slice headers built bit by bit: the parts that depend on the
// slice type and the parameter sets, and lists that never end or exceed the
// standard's limits, which fail the parse at once.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "spl/h264/h264_hdr_slice.h"
#include "spl/h264/h264_parameter_sets.h"
#include "spl/tests/h264_builder.h"
#include "spl/tests/h264_syntax_io.h"
#include "tests/support/bit_writer.h"
#include "tests/support/test_seed.h"

namespace {

using namespace SPL_H264;
using namespace spl_test;
using namespace spl_test::h264;
using test_support::BitWriter;

// Keeps one pair of parameter sets for writing and reading. sps_ and pps_ are what SliceBytes and
// Syntax get, sets_ is where the parser looks them up, so a test should change them through Use to
// keep the two in step. slice_ is reused by each parse in a test, and checks see the latest one.
class H264Slices : public testing::Test {
 protected:
  void SetUp() override { Use(MakeSeqParSet(), MakePictParSet()); }
  void Use(const H264HdrSeqParSet& sps, const H264HdrPictParSet& pps) {
    sps_ = Parsed(sps);
    pps_ = Parsed(pps, &sps_);
    sets_.Store(sps_);
    sets_.Store(pps_);
  }
  // The unit in a block of exactly its size.
  bool Parse(const std::vector<uint8_t>& unit) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[unit.size()]);
    std::copy(unit.begin(), unit.end(), copy.get());
    return slice_.ParseInContext(copy.get(), static_cast<uint32_t>(unit.size()), sets_);
  }
  // The header byte decides which syntax follows: 0x41 is a reference slice (nal_ref_idc 2, type
  // 1) with marking, 0x01 a non-reference one without it, and 0x65 an IDR slice (nal_ref_idc 3,
  // type 5), which has idr_pic_id and its own two marking flags.
  bool ParseWritten(const H264HdrSlice& written, uint8_t nalHeader = 0x41, bool longStartCode = true) {
    return Parse(SliceBytes(written, sps_, pps_, nalHeader, longStartCode));
  }
  // Takes a copy, since Syntax runs on the object itself and neither slice_ nor the caller's slice
  // should change.
  Fields Listed(H264HdrSlice slice) {
    H264SyntaxLister io;
    slice.Syntax(io, sps_, pps_);
    return io.fields;
  }
  // The fields of a slice written and read back agree.
  void ExpectRoundTrip(H264HdrSlice written, uint8_t nalHeader) {
    // A failed ASSERT leaves only this helper; the checks after it in the test still run.
    ASSERT_TRUE(ParseWritten(written, nalHeader));
    // These two come from the NAL header byte, which is passed apart from the written struct, so
    // they are filled in before the field lists are compared.
    written.nal_ref_idc = nalHeader >> 5 & 3;
    written.nal_unit_type = nalHeader & 0x1F;
    EXPECT_EQ(Listed(slice_), Listed(written));
  }

  H264HdrSeqParSet sps_;
  H264HdrPictParSet pps_;
  H264ParameterSets sets_;
  H264HdrSlice slice_;
};

TEST_F(H264Slices, ReferenceSliceBehindAThreeByteStartCodeReadsItsMarking) {
  H264HdrSlice written = MakeSlice(5);
  written.frame_num = 3;
  written.dec_ref_pic_marking.adaptive_ref_pic_marking_mode_flag = 1;
  // Operation 1 with its picture number difference, then operation 0, which ends the list and is
  // counted, hence operation_count 2 below.
  written.dec_ref_pic_marking.operations[0] = {1, 4, 0, 0, 0};
  written.dec_ref_pic_marking.operations[1] = {0, 0, 0, 0, 0};
  written.slice_qp_delta = -7;
  ASSERT_TRUE(ParseWritten(written, 0x41, false));
  EXPECT_EQ(slice_.start_code_length, 3);
  EXPECT_EQ(slice_.nal_ref_idc, 2);
  EXPECT_EQ(slice_.dec_ref_pic_marking.operation_count, 2);
  EXPECT_EQ(slice_.dec_ref_pic_marking.operations[0].difference_of_pic_nums_minus1, 4u);
  EXPECT_EQ(slice_.slice_qp_delta, -7);
}

// Hand-written: weighted_pred_flag 1, no override, the PPS's three
// references; entry 2 has luma and chroma weights (four se values).
TEST_F(H264Slices, WeightTableHasOneEntryPerActiveReference) {
  H264HdrPictParSet pps = MakePictParSet();
  pps.weighted_pred_flag = 1;
  pps.num_ref_idx_L0_active_minus1 = 2;
  Use(MakeSeqParSet(), pps);
  // Writing the bits out by hand keeps this test independent of SliceBytes, so a mistake made
  // alike in writing and reading cannot hide.
  BitWriter w;
  w.UE(0).UE(0).UE(0).Bits(1, 4).Bits(2, 8);  // P, frame_num 1, pic_order_cnt_lsb 2
  w.Bit(0).Bit(0);                            // no override, no reordering
  w.UE(5).UE(3);                              // denominators
  w.Bit(0).Bit(0).Bit(0).Bit(0);              // entries 0 and 1: nothing
  // Entry 2: luma weight -9 and offset 17, then Cb 1 and -2, Cr 3 and -4. Index 1 of the chroma
  // arrays is Cr.
  w.Bit(1).SE(-9).SE(17).Bit(1).SE(1).SE(-2).SE(3).SE(-4);
  w.Bit(0);                                   // adaptive_ref_pic_marking_mode_flag
  w.SE(-3).UE(1).Bits(0xFF, 8).Trailing();    // slice_qp_delta, deblocking off
  ASSERT_TRUE(Parse(NalUnit(0x41, w.Take())));
  const H264PredWeightTable& t = slice_.pred_weight_table;
  EXPECT_EQ(slice_.num_ref_idx_L0_active_minus1, 2u);
  EXPECT_EQ(t.luma_log2_weight_denom, 5);
  EXPECT_EQ(t.luma_weight[0][0], 32) << "inferred 2^denominator";
  EXPECT_EQ(t.luma_weight[0][2], -9);
  EXPECT_EQ(t.luma_offset[0][2], 17);
  EXPECT_EQ(t.chroma_weight[0][2][1], 3);
  EXPECT_EQ(t.chroma_offset[0][2][1], -4);
  EXPECT_EQ(t.chroma_weight[0][1][0], 8);
  EXPECT_EQ(slice_.slice_qp_delta, -3);
  EXPECT_EQ(slice_.disable_deblocking_filter_idc, 1u);
}

// A damaged header whose slice_qp_delta or slice_qs_delta is far out of
// range fails the parse, without an overflow on the way to SliceQPY.
TEST_F(H264Slices, QuantiserDeltasFarOutOfRangeFailTheParse) {
  H264HdrPictParSet pps = MakePictParSet();
  // 25 gives a start value of 51, the top of the 8-bit video range, so adding the delta 2147483647
  // goes beyond 32 bits.
  pps.pic_init_qp_minus26 = 25;
  pps.pic_init_qs_minus26 = 25;
  Use(MakeSeqParSet(), pps);
  const int64_t far = 2147483647;
  struct Case {
    const char* name;
    uint32_t sliceType;
    int64_t qpDelta, qsDelta;
  };
  for (const Case& c : {Case{"I, slice_qp_delta", 7, far, 0}, Case{"SI, slice_qs_delta", 9, 0, far}}) {
    SCOPED_TRACE(c.name);
    BitWriter w;
    w.UE(0).UE(c.sliceType).UE(0).Bits(1, 4).Bits(2, 8);  // frame_num 1, pic_order_cnt_lsb 2
    w.Bit(0).SE(c.qpDelta);                                 // adaptive_ref_pic_marking_mode_flag
    if (c.sliceType == 9) w.SE(c.qsDelta);
    w.UE(1).Trailing();
    EXPECT_FALSE(Parse(NalUnit(0x41, w.Take())));
  }
}

// Hand-written: a monochrome sequence has no chroma denominator or weights.
TEST_F(H264Slices, MonochromeWeightTableHasNoChroma) {
  H264HdrSeqParSet sps = MakeSeqParSet();
  // chroma_format_idc is sent only for certain profiles, 100 among them; elsewhere 4:2:0 is
  // inferred.
  sps.profile_idc = 100;
  sps.chroma_format_idc = 0;
  H264HdrPictParSet pps = MakePictParSet();
  pps.weighted_pred_flag = 1;
  Use(sps, pps);
  BitWriter w;
  w.UE(0).UE(5).UE(0).Bits(1, 4).Bits(2, 8).Bit(0).Bit(0);
  // A reader that expected a chroma denominator or chroma flag here would fall out of step with
  // the bits, and the values checked below would not come out.
  w.UE(3).Bit(1).SE(5).SE(-2);  // luma only
  w.Bit(0).SE(-4).UE(1).Bits(0xFF, 8).Trailing();
  ASSERT_TRUE(Parse(NalUnit(0x41, w.Take())));
  EXPECT_EQ(slice_.pred_weight_table.luma_weight[0][0], 5);
  EXPECT_EQ(slice_.pred_weight_table.luma_offset[0][0], -2);
  EXPECT_EQ(slice_.slice_qp_delta, -4);
}

TEST_F(H264Slices, ExplicitBiPredictionWeighsBothLists) {
  H264HdrPictParSet pps = MakePictParSet();
  pps.weighted_bipred_idc = 1;
  pps.entropy_coding_mode_flag = 1;
  Use(MakeSeqParSet(), pps);
  H264HdrSlice written = MakeSlice(6);
  written.num_ref_idx_active_override_flag = 1;
  written.num_ref_idx_L0_active_minus1 = 1;
  written.num_ref_idx_L1_active_minus1 = 3;
  H264PredWeightTable& t = written.pred_weight_table;
  t.luma_log2_weight_denom = 6;
  t.chroma_log2_weight_denom = 2;
  // Flags are set only for the last of the four list 1 references and for the second of list 0, so
  // the entries before them must be stepped over correctly to reach these values.
  t.luma_weight_flag[1][3] = 1;
  t.luma_weight[1][3] = -128;
  t.luma_offset[1][3] = 127;
  t.chroma_weight_flag[0][1] = 1;
  t.chroma_offset[0][1][1] = -128;
  written.cabac_init_idc = 2;
  ExpectRoundTrip(written, 0x01);
  EXPECT_EQ(slice_.pred_weight_table.luma_weight[1][3], -128);
  EXPECT_EQ(slice_.pred_weight_table.chroma_offset[0][1][1], -128);
  EXPECT_EQ(slice_.cabac_init_idc, 2u);
}

TEST_F(H264Slices, ReorderingCommandsOfBothListsAreKept) {
  H264HdrSlice written = MakeSlice(1);
  written.num_ref_idx_active_override_flag = 1;
  written.num_ref_idx_L0_active_minus1 = 3;
  written.num_ref_idx_L1_active_minus1 = 1;
  H264RefPicListReordering& r = written.ref_pic_list_reordering;
  r.ref_pic_list_reordering_flag_l0 = r.ref_pic_list_reordering_flag_l1 = 1;
  // Each command is idc, abs_diff_pic_num_minus1, long_term_pic_num: 0 subtracts, 1 adds, 2 names
  // a long-term picture, 3 ends the list. Three changes and the end give command_count 4, within
  // the limit for four active references; list 1 holds only the end and gives 1.
  r.commands[0][0] = {0, 15, 0};
  r.commands[0][1] = {2, 0, 7};
  r.commands[0][2] = {1, 0, 0};
  r.commands[0][3] = {3, 0, 0};
  r.commands[1][0] = {3, 0, 0};
  ExpectRoundTrip(written, 0x01);
  EXPECT_EQ(slice_.ref_pic_list_reordering.command_count[0], 4);
  EXPECT_EQ(slice_.ref_pic_list_reordering.command_count[1], 1);
  EXPECT_EQ(slice_.ref_pic_list_reordering.commands[0][1].long_term_pic_num, 7u);
}

// One header object reads slice after slice: nothing of a B slice's lists,
// weights, marking operations or deltas is left once a plain P slice is read.
TEST_F(H264Slices, ASliceReadAfterAnotherKeepsNothingOfIt) {
  H264HdrPictParSet pps = MakePictParSet();
  pps.weighted_bipred_idc = 1;
  Use(MakeSeqParSet(), pps);
  H264HdrSlice b = MakeSlice(6);
  b.num_ref_idx_active_override_flag = 1;
  b.num_ref_idx_L0_active_minus1 = 3;
  b.num_ref_idx_L1_active_minus1 = 3;
  b.pred_weight_table.luma_log2_weight_denom = 6;
  b.pred_weight_table.luma_weight_flag[1][3] = 1;
  b.pred_weight_table.luma_weight[1][3] = -128;
  b.pred_weight_table.chroma_weight_flag[0][1] = 1;
  b.pred_weight_table.chroma_offset[0][1][1] = -128;
  H264RefPicListReordering& r = b.ref_pic_list_reordering;
  r.ref_pic_list_reordering_flag_l0 = r.ref_pic_list_reordering_flag_l1 = 1;
  r.commands[0][0] = {2, 0, 7};
  r.commands[0][1] = {3, 0, 0};
  r.commands[1][0] = {0, 15, 0};
  r.commands[1][1] = {3, 0, 0};
  b.dec_ref_pic_marking.adaptive_ref_pic_marking_mode_flag = 1;
  b.dec_ref_pic_marking.operations[0] = {3, 2, 0, 5, 0};
  b.dec_ref_pic_marking.operations[1] = {0, 0, 0, 0, 0};
  b.direct_spatial_mv_pred_flag = 1;
  b.slice_qp_delta = -7;
  b.disable_deblocking_filter_idc = 1;
  ASSERT_TRUE(ParseWritten(b, 0x41));
  // Makes sure the first slice really filled the tables, otherwise the zeros checked below would
  // prove nothing.
  ASSERT_EQ(slice_.ref_pic_list_reordering.command_count[1], 2);

  // Back to a picture set without weighting, and with header 0x01, so the second slice has no
  // element that would overwrite weights, list changes or marking; the zeros can come only from
  // clearing.
  Use(MakeSeqParSet(), MakePictParSet());
  ASSERT_TRUE(ParseWritten(MakeSlice(0), 0x01));
  const H264HdrSlice& p = slice_;
  EXPECT_EQ(p.pred_weight_table.luma_log2_weight_denom, 0);
  EXPECT_EQ(p.pred_weight_table.luma_weight_flag[1][3], 0);
  EXPECT_EQ(p.pred_weight_table.luma_weight[1][3], 0);
  EXPECT_EQ(p.pred_weight_table.chroma_weight_flag[0][1], 0);
  EXPECT_EQ(p.pred_weight_table.chroma_offset[0][1][1], 0);
  EXPECT_EQ(p.ref_pic_list_reordering.ref_pic_list_reordering_flag_l1, 0);
  EXPECT_EQ(p.ref_pic_list_reordering.command_count[1], 0);
  EXPECT_EQ(p.ref_pic_list_reordering.commands[0][0].long_term_pic_num, 0u);
  EXPECT_EQ(p.ref_pic_list_reordering.commands[1][0].abs_diff_pic_num_minus1, 0u);
  EXPECT_EQ(p.dec_ref_pic_marking.adaptive_ref_pic_marking_mode_flag, 0);
  EXPECT_EQ(p.dec_ref_pic_marking.operation_count, 0);
  EXPECT_EQ(p.dec_ref_pic_marking.operations[0].long_term_frame_idx, 0u);
  EXPECT_EQ(p.direct_spatial_mv_pred_flag, 0);
  EXPECT_EQ(p.slice_qp_delta, 0);
  EXPECT_EQ(p.disable_deblocking_filter_idc, 0u);
  EXPECT_EQ(p.num_ref_idx_L1_active_minus1, 0u);
}

// One header object reads any slice after any other (whole, damaged or cut
// anywhere) exactly as a fresh header reads it, byte for byte: nothing of
// the tables (list changes, weights, marking operations) survives.
TEST_F(H264Slices, EverySliceReadsIntoAUsedHeaderAsIntoAFreshOne) {
  H264HdrPictParSet weighted = MakePictParSet(1);
  weighted.weighted_pred_flag = 1;
  weighted.weighted_bipred_idc = 1;
  weighted = Parsed(weighted, &sps_);
  sets_.Store(weighted);

  H264HdrSlice b = MakeSlice(6, 1);
  b.num_ref_idx_active_override_flag = 1;
  b.num_ref_idx_L0_active_minus1 = 3;
  b.num_ref_idx_L1_active_minus1 = 2;
  b.pred_weight_table.luma_log2_weight_denom = 6;
  b.pred_weight_table.luma_weight_flag[1][2] = 1;
  b.pred_weight_table.luma_weight[1][2] = -128;
  b.pred_weight_table.chroma_weight_flag[0][3] = 1;
  b.pred_weight_table.chroma_offset[0][3][1] = 127;
  b.ref_pic_list_reordering.ref_pic_list_reordering_flag_l0 = b.ref_pic_list_reordering.ref_pic_list_reordering_flag_l1 = 1;
  b.ref_pic_list_reordering.commands[0][0] = {2, 0, 7};
  b.ref_pic_list_reordering.commands[0][1] = {0, 3, 0};
  b.ref_pic_list_reordering.commands[0][2] = {3, 0, 0};
  b.ref_pic_list_reordering.commands[1][0] = {1, 5, 0};
  b.ref_pic_list_reordering.commands[1][1] = {3, 0, 0};
  b.dec_ref_pic_marking.adaptive_ref_pic_marking_mode_flag = 1;
  b.dec_ref_pic_marking.operations[0] = {3, 2, 0, 5, 0};
  b.dec_ref_pic_marking.operations[1] = {4, 0, 0, 0, 9};
  b.dec_ref_pic_marking.operations[2] = {0, 0, 0, 0, 0};
  H264HdrSlice p16 = MakeSlice(5, 1);
  p16.num_ref_idx_active_override_flag = 1;
  p16.num_ref_idx_L0_active_minus1 = 15;
  p16.pred_weight_table.chroma_log2_weight_denom = 3;
  p16.pred_weight_table.luma_weight_flag[0][15] = 1;
  p16.pred_weight_table.luma_offset[0][15] = -7;
  p16.pred_weight_table.chroma_weight_flag[0][0] = 1;
  p16.pred_weight_table.chroma_weight[0][0][0] = 11;
  p16.dec_ref_pic_marking.adaptive_ref_pic_marking_mode_flag = 1;
  for (uint32_t i = 0; i < 8; ++i) p16.dec_ref_pic_marking.operations[i] = {1, i, 0, 0, 0};
  p16.slice_qp_delta = 9;
  H264HdrSlice idr = MakeSlice(7);
  idr.idr_pic_id = 4;
  idr.dec_ref_pic_marking.long_term_reference_flag = 1;

  struct Unit {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // The whole units come first and the cut ones are appended, so indices 0 to 3 stay whole, which
  // the check of freshOk relies on. Cuts run from 5 bytes up to one byte less than the unit.
  std::vector<Unit> units = {
      {"B, weights, lists, marking", SliceBytes(b, sps_, weighted, 0x41)},
      {"P, 16 weighted references", SliceBytes(p16, sps_, weighted, 0x41)},
      {"plain P", SliceBytes(MakeSlice(0), sps_, pps_, 0x01)},
      {"IDR", SliceBytes(idr, sps_, pps_, 0x65)},
  };
  // The first two cut after every byte: reads that stop inside the tables.
  for (size_t u = 0; u < 2; ++u)
    for (size_t size = 5; size < units[u].bytes.size(); ++size)
      units.push_back({units[u].name, std::vector<uint8_t>(units[u].bytes.begin(), units[u].bytes.begin() + size)});

  // Looks at the H264SliceFields base as raw bytes, so a field added there is compared without
  // touching the test. Padding is compared too, which is why each header is Reset before its first
  // parse. The unit type and start code length are checked on their own.
  const auto fieldBytes = [](const H264HdrSlice& slice) {
    const auto* begin = reinterpret_cast<const uint8_t*>(static_cast<const H264SliceFields*>(&slice));
    return std::vector<uint8_t>(begin, begin + sizeof(H264SliceFields));
  };
  const auto parse = [this](H264HdrSlice& slice, const std::vector<uint8_t>& bytes) {
    return slice.ParseInContext(bytes.data(), static_cast<uint32_t>(bytes.size()), sets_);
  };
  std::vector<H264HdrSlice> fresh(units.size());
  std::vector<bool> freshOk(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    fresh[i].Reset();  // every byte defined, padding too
    // The reading into a fresh header is the expected result, success or not; a cut unit has to
    // leave the same partial fields in a used header.
    freshOk[i] = parse(fresh[i], units[i].bytes);
  }
  ASSERT_TRUE(freshOk[0] && freshOk[1] && freshOk[2] && freshOk[3]);
  // Tries each ordered pair, a unit after itself included, since what could be left over depends
  // on which slice came first.
  for (size_t first = 0; first < units.size(); ++first) {
    for (size_t then = 0; then < units.size(); ++then) {
      {
        SCOPED_TRACE(testing::Message() << units[first].name << " (" << units[first].bytes.size() << " bytes), then "
                                        << units[then].name << " (" << units[then].bytes.size() << " bytes)");
        H264HdrSlice used;
        used.Reset();
        parse(used, units[first].bytes);
        ASSERT_EQ(parse(used, units[then].bytes), freshOk[then]);
        EXPECT_EQ(fieldBytes(used), fieldBytes(fresh[then]));
        EXPECT_EQ(used.nal_unit_type, fresh[then].nal_unit_type);
        EXPECT_EQ(used.start_code_length, fresh[then].start_code_length);
      }
    }
  }
}

// A slice header is read from the plain bytes at the start of its payload
// when it lies there, else again by the byte reader. Whole, cut anywhere,
// with zeros, escapes, start codes or any byte planted in its first bytes,
// and read into a header used before, each reads as the syntax over the
// byte reader reads it: result, truncation, every field.
TEST_F(H264Slices, ReadAsTheSyntaxOverTheByteReaderReadsThem) {
  H264HdrPictParSet weighted = MakePictParSet(1);
  weighted.weighted_pred_flag = 1;
  weighted.weighted_bipred_idc = 1;
  weighted = Parsed(weighted, &sps_);
  sets_.Store(weighted);

  H264HdrSlice b = MakeSlice(6, 1);
  b.num_ref_idx_active_override_flag = 1;
  b.num_ref_idx_L0_active_minus1 = 2;
  b.num_ref_idx_L1_active_minus1 = 1;
  b.pred_weight_table.luma_weight_flag[1][1] = 1;
  b.pred_weight_table.luma_weight[1][1] = -100;
  b.ref_pic_list_reordering.ref_pic_list_reordering_flag_l0 = 1;
  b.ref_pic_list_reordering.commands[0][0] = {0, 3, 0};
  b.ref_pic_list_reordering.commands[0][1] = {3, 0, 0};
  b.dec_ref_pic_marking.adaptive_ref_pic_marking_mode_flag = 1;
  b.dec_ref_pic_marking.operations[0] = {5, 0, 0, 0, 0};
  b.dec_ref_pic_marking.operations[1] = {0, 0, 0, 0, 0};
  // A header far longer than the window: every weight of 16 references in
  // both lists sent.
  H264HdrSlice longB = MakeSlice(1, 1);
  longB.num_ref_idx_active_override_flag = 1;
  longB.num_ref_idx_L0_active_minus1 = longB.num_ref_idx_L1_active_minus1 = 15;
  for (int32_t l = 0; l < 2; ++l) {
    for (int32_t r = 0; r < 16; ++r) {
      // Each entry takes 32 bits: 1 for the luma flag, 15 for the weight, 15 for the offset and 1
      // for the chroma flag. With 16 entries in both lists the entries alone fill 128 bytes.
      longB.pred_weight_table.luma_weight_flag[l][r] = 1;
      longB.pred_weight_table.luma_weight[l][r] = static_cast<int16_t>(-120 + r);
      longB.pred_weight_table.luma_offset[l][r] = static_cast<int16_t>(100 - r);
    }
  }
  H264HdrSlice idr = MakeSlice(7);
  idr.idr_pic_id = 4;
  const std::vector<std::vector<uint8_t>> units = {
      SliceBytes(b, sps_, weighted, 0x41), SliceBytes(longB, sps_, weighted, 0x01, false),
      SliceBytes(MakeSlice(0), sps_, pps_, 0x01), SliceBytes(idr, sps_, pps_, 0x65)};

  const auto fieldBytes = [](const H264HdrSlice& slice) {
    const auto* begin = reinterpret_cast<const uint8_t*>(static_cast<const H264SliceFields*>(&slice));
    return std::vector<uint8_t>(begin, begin + sizeof(H264SliceFields));
  };
  const uint64_t seed = test_support::Seed();
  std::mt19937_64 rng(seed);
  const uint8_t planted[] = {0, 0, 0, 1, 2, 3, 0x80, 0xFF};
  for (int round = 0; round < test_support::Iterations(4000); ++round) {
    SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round);
    std::vector<uint8_t> unit = units[rng() % units.size()];
    const size_t nalAt = StartCodeLength(unit.data(), static_cast<uint32_t>(unit.size()));
    // Damage is planted from the byte after the NAL header on, starting within 48 bytes of it; the
    // header byte itself is left alone.
    const size_t reach = std::min<size_t>(unit.size() - nalAt - 1, 48);
    for (uint64_t k = rng() % 4; k > 0; --k) {
      const size_t at = nalAt + 1 + rng() % reach;
      if (rng() % 3 == 0 && at + 2 < unit.size()) {
        // An escape, the start of a next unit, or three zeros.
        unit[at] = unit[at + 1] = 0;
        // The third byte decides: 0 gives three zeros, 1 a start code, 3 an escape, and 2 a
        // sequence that a valid unit does not contain.
        unit[at + 2] = static_cast<uint8_t>(rng() % 4);
        continue;
      }
      unit[at] = rng() % 3 == 0 ? static_cast<uint8_t>(rng()) : planted[rng() % 8];
      if (rng() % 2 == 0 && at + 1 < unit.size()) unit[at + 1] = 0;
    }
    // One unit in three is cut, to between nalAt + 1 bytes and its full length, so the NAL header
    // read below through nal[0] is there in each case.
    if (rng() % 3 == 0) unit.resize(nalAt + 1 + rng() % (unit.size() - nalAt));

    // slice_ is carried over from round to round, so each later parse also starts from a used
    // header, while ref below is fresh.
    const bool ok = Parse(unit);
    // The reference: the syntax over the byte reader, as the parse does it.
    const uint8_t* nal = unit.data() + nalAt;
    const auto size = static_cast<uint32_t>(unit.size() - nalAt);
    H264HdrSlice ref;
    ref.Reset();
    ref.nal_ref_idc = nal[0] >> 5 & 3;
    ref.nal_unit_type = nal[0] & 0x1F;
    H264BitstreamReader bits = PayloadReader(nal, size);
    H264SyntaxReader io(bits);
    // The start yields pic_parameter_set_id, which must be known before the sets can be looked up;
    // the rest of the syntax needs both sets.
    ref.SyntaxStart(io);
    bool refOk = false;
    // Truncated means that the bits ran out without an end of the unit being found, so more data
    // could still complete the header. This value stands when the start fails or the picture set
    // is unknown.
    bool refTruncated = !io.Ok() && bits.Overrun() && !bits.EndFound();
    const H264HdrPictParSet* pps = io.Ok() ? sets_.GetPictParSet(ref.pic_parameter_set_id) : nullptr;
    if (pps) {
      const H264HdrSeqParSet* sps = sets_.GetSeqParSet(pps->seq_parameter_set_id);
      ASSERT_NE(sps, nullptr);
      io.Require(pps->seq_parameter_set_id == sps->seq_parameter_set_id);
      if (io.Ok()) ref.SyntaxRest(io, *sps, *pps);
      ref.slice_data_bit = bits.GetBitPosition();
      refOk = io.Ok();
      refTruncated = !refOk && bits.Overrun() && !bits.EndFound();
    }
    ASSERT_EQ(ok, refOk);
    ASSERT_EQ(slice_.IsValid(), refOk);
    ASSERT_EQ(slice_.IsTruncated(), refTruncated);
    ASSERT_EQ(slice_.nal_unit_type, ref.nal_unit_type);
    // Also compared for failed parses: fields read before the failure must agree, and those after
    // it must be as untouched as in ref.
    ASSERT_EQ(fieldBytes(slice_), fieldBytes(ref));
  }
}

TEST_F(H264Slices, SwitchingSlicesCarryTheirQuantiser) {
  H264HdrSlice sp = MakeSlice(3);
  sp.sp_for_switch_flag = 1;
  sp.slice_qs_delta = -3;
  ExpectRoundTrip(sp, 0x41);
  EXPECT_EQ(slice_.slice_qs_delta, -3);
  H264HdrSlice si = MakeSlice(9);
  si.slice_qs_delta = 25;
  ExpectRoundTrip(si, 0x01);
  EXPECT_EQ(slice_.slice_qs_delta, 25);
}

TEST_F(H264Slices, SeparateColourPlanesAndSliceGroupCyclesAreRead) {
  H264HdrSeqParSet sps = MakeSeqParSet();
  sps.profile_idc = 244;
  sps.chroma_format_idc = 3;
  sps.residue_transform_flag = 1;
  H264HdrPictParSet pps = MakePictParSet();
  pps.num_slice_groups_minus1 = 1;
  // Map types 3 to 5 can change from picture to picture, and only they make the slice send
  // slice_group_change_cycle.
  pps.slice_group_map_type = 4;
  pps.slice_group_change_rate_minus1 = 9;
  Use(sps, pps);
  H264HdrSlice written = MakeSlice(7);
  written.colour_plane_id = 2;
  // The length is the log2 of 396 / 10 + 1 = 40.6, rounded up: 32 is too small and 64 enough,
  // hence 6 bits. The 10 comes from slice_group_change_rate_minus1 9.
  written.slice_group_change_cycle = 39;  // 396 / 10 + 1 needs 6 bits
  ExpectRoundTrip(written, 0x65);
  EXPECT_EQ(slice_.colour_plane_id, 2);
  EXPECT_EQ(slice_.slice_group_change_cycle, 39u);
}

TEST_F(H264Slices, FieldsOfAnInterlacedSequence) {
  H264HdrSeqParSet sps = MakeSeqParSet();
  sps.frame_mbs_only_flag = 0;
  // With frame_mbs_only_flag 0 a map unit covers two macroblock rows, so 9 units give 18 rows.
  sps.pic_height_in_map_units_minus1 = 8;
  H264HdrPictParSet pps = MakePictParSet();
  // Lets a frame send delta_pic_order_cnt_bottom; a field never sends it, so one picture set
  // serves both parts of the test.
  pps.pic_order_present_flag = 1;
  Use(sps, pps);
  H264HdrSlice bottom = MakeSlice(0);
  bottom.field_pic_flag = bottom.bottom_field_flag = 1;
  bottom.num_ref_idx_active_override_flag = 1;
  bottom.num_ref_idx_L0_active_minus1 = 31;  // 32 references: only a field may use them
  ExpectRoundTrip(bottom, 0x01);
  H264HdrSlice frame = MakeSlice(0);
  frame.delta_pic_order_cnt_bottom = -1;  // frames only
  ExpectRoundTrip(frame, 0x01);
  EXPECT_EQ(slice_.delta_pic_order_cnt_bottom, -1);
}

TEST_F(H264Slices, NeedTheSetsTheyName) {
  EXPECT_FALSE(ParseWritten(MakeSlice(7, 1), 0x65)) << "PPS 1 never sent";
  // Picture set 2 names sequence set 5, so here the first lookup succeeds and the second fails.
  sets_.Store(Parsed(MakePictParSet(2, 5), nullptr));
  EXPECT_FALSE(ParseWritten(MakeSlice(7, 2), 0x65)) << "SPS 5 never sent";
  const auto unit = SliceBytes(MakeSlice(7), sps_, pps_, 0x65);
  // This overload gets the sets directly instead of looking them up, and has to refuse a picture
  // set whose id, 4, is not the one the slice names.
  EXPECT_FALSE(slice_.ParseInContext(unit.data(), static_cast<uint32_t>(unit.size()), sps_, Parsed(MakePictParSet(4))))
      << "a PPS with another id";
  EXPECT_TRUE(slice_.ParseInContext(unit.data(), static_cast<uint32_t>(unit.size()), sps_, pps_));
}

TEST_F(H264Slices, HeaderCutByTheEndOfTheDataIsTruncatedAndOneRunningIntoTheNextUnitIsNot) {
  H264HdrSlice written = MakeSlice(5);
  written.dec_ref_pic_marking.adaptive_ref_pic_marking_mode_flag = 1;
  // Each operation takes 22 bits, 3 for the 1 and 19 for a number between 1000 and 1019, so twenty
  // of them need 55 bytes and the cut at 20 bytes falls inside the list.
  for (uint32_t i = 0; i < 20; ++i) written.dec_ref_pic_marking.operations[i] = {1, 1000 + i, 0, 0, 0};
  std::vector<uint8_t> unit = SliceBytes(written, sps_, pps_, 0x41);
  unit.resize(20);
  EXPECT_FALSE(Parse(unit));
  EXPECT_TRUE(slice_.IsTruncated());
  // The same bytes with another unit behind them: the slice is known to be over, so more data
  // could not complete it and it is not truncated.
  EXPECT_FALSE(Parse(Join({unit, EndOfSequenceBytes()})));
  EXPECT_FALSE(slice_.IsTruncated());
}

struct BadSliceCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::function<void(BitWriter&)> write;  // everything after the NAL header byte
};

class H264BadSlices : public H264Slices, public testing::WithParamInterface<BadSliceCase> {};

// Each fails at once, not after running through the data.
TEST_P(H264BadSlices, FailTheParse) {
  BitWriter w;
  GetParam().write(w);
  w.Trailing();
  std::vector<uint8_t> rbsp = w.Take();
  // The long tail keeps a reader from failing merely because it ran out of data. 0xAA has no runs
  // of zeros, so it adds no start code and goes on decoding as short codes; IsTruncated being
  // false then shows that a limit stopped the parse.
  rbsp.resize(rbsp.size() + 4096, 0xAA);
  EXPECT_FALSE(Parse(NalUnit(0x41, rbsp)));
  EXPECT_FALSE(slice_.IsTruncated());
}

// A P slice header up to its reordering flag: frame_num 1, lsb 2.
void PStart(BitWriter& w, uint32_t sliceType = 0) { w.UE(0).UE(sliceType).UE(0).Bits(1, 4).Bits(2, 8); }

// Each case is well formed up to the element or list that breaks a limit. For the first macroblock
// that is 396, as a picture of 396 macroblocks numbers them 0 to 395.
INSTANTIATE_TEST_SUITE_P(
    Cases, H264BadSlices,
    testing::Values(
        BadSliceCase{"SliceType10", [](BitWriter& w) { PStart(w, 10); }},
        BadSliceCase{"FirstMacroblockPastThePicture", [](BitWriter& w) { w.UE(396).UE(0).UE(0).Bits(1, 4); }},
        BadSliceCase{"SixteenOverriddenReferencesInAFrame",
                     [](BitWriter& w) {
                       PStart(w);
                       // 16 in the minus-one form asks for 17 references, one more than a frame
                       // may have; only fields may go up to 32.
                       w.Bit(1).UE(16);
                     }},
        BadSliceCase{"ReorderingThatNeverEnds",
                     [](BitWriter& w) {
                       PStart(w);
                       w.Bit(0).Bit(1);
                       for (int i = 0; i < 2000; ++i) w.UE(0).UE(0);
                     }},
        BadSliceCase{"MoreReorderingCommandsThanReferences",
                     [](BitWriter& w) {
                       PStart(w);
                       w.Bit(0).Bit(1).UE(0).UE(0).UE(1).UE(0).UE(3);  // one reference, two changes
                     }},
        BadSliceCase{"ReorderingIdc4",
                     [](BitWriter& w) {
                       PStart(w);
                       w.Bit(0).Bit(1).UE(4).UE(3);
                     }},
        BadSliceCase{"MarkingThatNeverEnds",
                     [](BitWriter& w) {
                       PStart(w);
                       w.Bit(0).Bit(0).Bit(1);
                       for (int i = 0; i < 2000; ++i) w.UE(1).UE(0);
                     }},
        BadSliceCase{"MarkingOperation7",
                     [](BitWriter& w) {
                       PStart(w);
                       // Operations end at 6; the 0 after it closes the list, so only the 7 can
                       // fail the parse.
                       w.Bit(0).Bit(0).Bit(1).UE(7).UE(0);
                     }},
        BadSliceCase{"QuantiserAbove51",
                     [](BitWriter& w) {
                       PStart(w);
                       // With a start value of 26 this gives 26 + 26 = 52, one above the limit of
                       // 51.
                       w.Bit(0).Bit(0).Bit(0).SE(26);
                     }}),
    [](const auto& info) { return info.param.name; });

}  // namespace
