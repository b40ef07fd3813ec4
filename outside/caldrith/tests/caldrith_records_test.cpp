// Caldrith's per-picture record: QP and vectors as libavcodec decodes them
// in the test process, parameter sets as FFmpeg's trace prints them, slice
// numbers, the mask of what is not available, and the hand-over itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "outside/caldrith/caldrith_records.h"
#include "outside/caldrith/tests/record_capture.h"
#include "outside/common/tests/decoder_test_support.h"
#include "spl/tests/trace_oracle.h"
#include "tests/support/lavc_oracle.h"
#include "tests/support/test_data.h"

namespace {

using namespace outside_test;
using namespace avc_records;

// GoogleTest allows only letters, digits and underscores in a parameter's test name, so the file
// name, with its dot, goes through FixtureTestName first.
std::string FileName(const testing::TestParamInfo<const char*>& info) {
  return test_support::FixtureTestName(info.param);
}

// The record's row of a macroblock at frame row `row` of libavcodec's tables:
// a field pair keeps the top field's rows above the bottom field's.
int RecordRow(const AvcRecordCopy& r, int row) { return r.interlace ? (row % 2) * (r.height / 2) + row / 2 : row; }

// Each TEST_P of this suite runs on each file of its list.
// SliceHeadersAreTheTracedOnesOfTheirPicture stands after the list and still gets them all,
// because GoogleTest pairs tests with parameters at start-up, not in file order.
class AvcRecordStreams : public testing::TestWithParam<const char*> {};

TEST_P(AvcRecordStreams, QpAndVectorsAreLibavcodecsOnEveryPicture) {
  const std::vector<AvcRecordCopy> records = AvcRecordsOf(GetParam());
  const std::vector<test_support::LavcPicture> oracle =
      test_support::LavcOracleOfFile(test_support::TestDataPath(GetParam()));
  // Records and oracle pictures are paired by index alone, so a lost or extra picture has to end
  // the test here, before oracle[i] runs past its end.
  ASSERT_EQ(records.size(), oracle.size());
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE("picture " + std::to_string(i));
    const AvcRecordCopy& r = records[i];
    const test_support::LavcPicture& p = oracle[i];
    ASSERT_NE(r.address, nullptr);
    ASSERT_EQ(r.mbs.size(), size_t(r.width) * size_t(r.height));
    // Without this, a picture whose QP table was not exported could pass the loop below with
    // nothing compared.
    ASSERT_TRUE(p.hasQp);
    for (const test_support::LavcQpBlock& b : p.qp) {
      // Block positions are in luma samples of the frame. In a field pair 8 rows high, y = 48 is
      // frame row 3, an odd row, so RecordRow gives 1 * 4 + 3 / 2 = 5.
      const int col = b.x / 16, row = RecordRow(r, b.y / 16);
      ASSERT_LT(row, r.height);
      ASSERT_EQ(r.mbs[size_t(row * r.width + col)].qp, b.qp) << "macroblock " << col << "," << b.y / 16;
    }
    // One flag per record, at the record's own index. It is set below for macroblocks that got at
    // least one vector and then checked against the intra flag.
    std::vector<bool> inter(r.mbs.size(), false);
    for (const AVMotionVector& v : p.vectors) {
      // dst_x and dst_y are the middle of the block, so half its size leads back to the corner. A
      // 16x8 block centred at 40,12 starts at 32,8, which is column 2, row 0.
      const int x = v.dst_x - v.w / 2, y = v.dst_y - v.h / 2;
      const int col = x / 16, row = RecordRow(r, y / 16);
      const AvcMbInfo& mb = r.mbs[size_t(row * r.width + col)];
      const int list = v.source > 0 ? 1 : 0;
      // The 32 entries are list 0's sixteen 4x4 blocks in raster order, then list 1's. A list 1
      // vector at 40,24 is read from 16 + 2 * 4 + 2 = 26. Only the partition's first block is
      // compared, not the others it covers.
      const AvcMotionVector& e = mb.mv[list * 16 + ((y % 16) / 4) * 4 + (x % 16) / 4];
      // The record holds quarter samples. Multiplying before dividing keeps the rounding the same
      // as in PutVector: with a scale of 4 the value stays as it is, with a scale of 2 a motion of
      // 3 becomes 6. PutVector also clamps to 16 bits, which is not repeated here.
      ASSERT_EQ(e.x, v.motion_x * 4 / v.motion_scale) << "block at " << x << "," << y;
      ASSERT_EQ(e.y, v.motion_y * 4 / v.motion_scale) << "block at " << x << "," << y;
      // libavcodec exports every partition for each list the macroblock
      // uses; the walker knows which partitions use it (-1 for the others).
      if (r.available & kAvcHasMbKind) {
        ASSERT_GE(e.ref_idx, -1);
      } else {
        ASSERT_EQ(e.ref_idx, 0);
        // list + 1 is the direction bit of the list: 1 for list 0 and 2 for list 1. A block
        // predicted from both holds 3 and passes for either vector. The index picks the 8x8 block
        // in raster order.
        EXPECT_NE(mb.pred_direction[((y % 16) / 8) * 2 + (x % 16) / 8] & (list + 1), 0);
      }
      inter[size_t(row * r.width + col)] = true;
    }
    for (size_t m = 0; m < r.mbs.size(); ++m) {
      if (!r.mbs[m].valid) continue;
      // This holds in both directions: a valid macroblock without a vector must be flagged intra,
      // and one with a vector must not be.
      ASSERT_EQ((r.mbs[m].flags & kAvcMbIntra) != 0, !inter[m]) << "macroblock " << m;
      if (!inter[m]) {
        // Both lists are checked, so no entry of an intra macroblock may look like a prediction
        // from reference 0.
        for (const AvcMotionVector& e : r.mbs[m].mv) ASSERT_EQ(e.ref_idx, -1);
      }
    }
  }
}

// What libavcodec exports is always there; the walker's fields are either
// all available or all 0.
TEST_P(AvcRecordStreams, MaskClearsEverythingNobodyFilled) {
  const std::vector<AvcRecordCopy> records = AvcRecordsOf(GetParam());
  ASSERT_FALSE(records.empty());
  for (const AvcRecordCopy& r : records) {
    EXPECT_EQ(r.available & outside::kCaldrithAvailable, outside::kCaldrithAvailable);
    // Only the complete walker mask is let through. A record with just some of its bits falls to
    // the next check and fails there, since the mask must then be exactly what libavcodec's export
    // gives.
    if ((r.available & outside::kCaldrithWalkedAvailable) == outside::kCaldrithWalkedAvailable) continue;
    EXPECT_EQ(r.available, outside::kCaldrithAvailable);
    for (const AvcMbInfo& mb : r.mbs) {
      ASSERT_EQ(mb.kind, 0);
      ASSERT_EQ(mb.mb_type, 0);
      // The words are joined with OR so that one comparison with 0 covers them all; a single stray
      // bit in either makes it fail.
      ASSERT_EQ(mb.coded_block_bits[0] | mb.coded_block_bits[1], 0u);
      ASSERT_EQ(mb.size_bits | mb.mv_bits | mb.coefficient_bits | mb.intra_pred_bits, 0);
      // kAvcMbIntra is left out of this mask on purpose: it has to be right on records without the
      // walk too, as the vector test above requires.
      ASSERT_EQ(mb.flags & (kAvcMbField | kAvcMbBottomOfPair | kAvcMbTransform8x8), 0u);
      ASSERT_EQ(mb.sub_partition_mode[0] | mb.sub_partition_mode[1] | mb.sub_partition_mode[2] |
                    mb.sub_partition_mode[3],
                0);
    }
  }
}

TEST_P(AvcRecordStreams, SliceNumbersChangeExactlyAtFirstMbInSlice) {
  const std::vector<AvcRecordCopy> records = AvcRecordsOf(GetParam());
  ASSERT_FALSE(records.empty());
  for (size_t i = 0; i < records.size(); ++i) {
    const AvcRecordCopy& r = records[i];
    if (r.interlace) continue;  // field pairs number on through the second field
    ASSERT_FALSE(r.slices.empty());
    // The way to the SPS goes through the first slice's PPS. That is enough for the whole picture,
    // because its slices may name different PPSs but share one active SPS.
    const AvcPpsRecord& pps = r.pps[size_t(r.slices[0].pic_parameter_set_id)];
    const AvcSpsRecord& sps = r.sps[size_t(pps.seq_parameter_set_id)];
    // MBAFF addresses count both macroblocks of a pair; first_mb_in_slice counts pairs.
    const bool mbaff = sps.mb_adaptive_frame_field_flag && !r.slices[0].field_pic_flag;
    for (const AvcMbInfo& mb : r.mbs) {
      // The expected number is the last slice that starts at or before the macroblock, which
      // relies on the slices standing in ascending order. With starts at 0, 40 and 80, address 57
      // is in slice 1; in an MBAFF frame the same starts count as 0, 80 and 160, so 57 is in slice
      // 0.
      int expected = -1;
      for (size_t s = 0; s < r.slices.size(); ++s)
        if (uint32_t(r.slices[s].first_mb_in_slice) * (mbaff ? 2 : 1) <= uint32_t(mb.mb_addr)) expected = int(s);
      ASSERT_EQ(mb.slice_number, expected) << "picture " << i << ", macroblock " << mb.mb_addr;
      ASSERT_EQ(mb.valid, 1);
      // MBAFF addresses run down a pair before moving right. At width 20, row 3, column 5, the
      // pair is 1 * 20 + 5 = 25 and the address 2 * 25 + 1 = 51; without MBAFF it is 3 * 20 + 5 =
      // 65.
      const int pairs = (mb.row / 2) * r.width + mb.column;
      ASSERT_EQ(mb.mb_addr, mbaff ? 2 * pairs + mb.row % 2 : mb.row * r.width + mb.column);
    }
  }
}

// A file may be added here even if the walker cannot read it whole: the tests of this suite accept
// records with or without the walker's fields.
INSTANTIATE_TEST_SUITE_P(Fixtures, AvcRecordStreams,
                         testing::Values("es_h264.264", "es_h264_pyramid.264", "es_h264_slices8.264",
                                         "es_h264_open_gop.264", "es_h264_interlaced.264", "es_h264_444.264",
                                         "es_h264_cavlc_baseline.264", "es_h264_cavlc_mbaff.264",
                                         "es_h264_cabac_idc1_8x8.264"),
                         FileName);

// The walker's fields on the streams it reads: every picture walked whole,
// each macroblock's kind and field flag the ones libavcodec's cells show, and
// no index unknown in progressive streams.
class AvcWalkedStreams : public testing::TestWithParam<const char*> {};

TEST_P(AvcWalkedStreams, EveryPictureWalkedAndItsKindsAreLibavcodecs) {
  const std::vector<AvcRecordCopy> records = AvcRecordsOf(GetParam());
  test_support::LavcOptions options;
  // The cells are an extra the oracle has to be asked for; CellAt below reads them.
  options.macroblockCells = true;
  const std::vector<test_support::LavcPicture> oracle =
      test_support::LavcOracleOfFile(test_support::TestDataPath(GetParam()), options);
  ASSERT_EQ(records.size(), oracle.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const AvcRecordCopy& r = records[i];
    // The whole walker mask is demanded on every picture, so a file belongs in this suite's list
    // only if the walker gets through all of it.
    ASSERT_EQ(r.available & outside::kCaldrithWalkedAvailable, outside::kCaldrithWalkedAvailable) << "picture " << i;
    // Progressive pictures know every direct block's indices, temporal ones too.
    ASSERT_FALSE(r.slices.empty());
    const AvcSpsRecord& sps = r.sps[size_t(r.pps[size_t(r.slices[0].pic_parameter_set_id)].seq_parameter_set_id)];
    // frame_mbs_only_flag rules out both field pictures and MBAFF, the cases in which a temporal
    // direct index may stay unknown.
    const bool progressive = sps.frame_mbs_only_flag != 0;
    for (int row = 0; row < r.height; ++row)
      for (int col = 0; col < r.width; ++col) {
        const AvcMbInfo& mb = r.mbs[size_t(row * r.width + col)];
        const std::string cell = oracle[i].CellAt(col, row);
        ASSERT_EQ(cell.size(), 3u);
        // Kinds 9, 6 and 7 are the ones with a letter of their own in the cell. The others become
        // a dot, which is not compared as a letter.
        const char kind = mb.kind == 9 ? 'i' : mb.kind == 6 ? 'I' : mb.kind == 7 ? 'P' : '.';
        // The check runs both ways: a macroblock of another kind must not show one of the three
        // letters, so a wrong kind in the record cannot hide behind the dot.
        if (kind != '.') EXPECT_EQ(cell[0], kind) << "picture " << i << " mb " << col << "," << row;
        else EXPECT_TRUE(cell[0] != 'i' && cell[0] != 'I' && cell[0] != 'P') << "picture " << i << " mb " << col << "," << row;
        // Two truth values are compared, so a missing field flag fails just as a surplus one does.
        // The third character of a cell is '=' for an interlaced macroblock.
        EXPECT_EQ(cell[2] == '=', (mb.flags & kAvcMbField) != 0) << "picture " << i << " mb " << col << "," << row;
        // A CABAC macroblock may take less than a bit of the engine's reading.
        EXPECT_GE(mb.size_bits, 0);
        if (progressive) {
          EXPECT_EQ(mb.flags & kAvcMbRefIdxUnknown, 0u) << "picture " << i << " mb " << col << "," << row;
        }
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AvcWalkedStreams,
                         testing::Values("es_h264_cavlc_baseline.264", "es_h264_cavlc_id3.264",
                                         "es_h264_cavlc_mbaff.264", "es_h264_cavlc_422.264", "es_h264.264",
                                         "es_h264_cabac_mbaff.264", "es_h264_interlaced.264",
                                         "es_h264_cabac_idc1_8x8.264", "es_h264_direct_temporal.264",
                                         "es_h264_direct_temporal_ref3.264", "es_h264_direct_temporal_mbaff.264",
                                         "es_h264_cavlc_pcm.264",
                                         "es_h264_cavlc_444.264", "es_h264_pyramid.264", "es_h264_slices8.264",
                                         "es_h264_high422.264", "es_h264_444.264", "es_h264_open_gop.264",
                                         "es_h264_poc2.264", "es_h264_cabac_pcm.264", "es_h264_cabac_idc2.264",
                                         "es_h264_cabac_idc1.264", "es_h264_cabac_idc1_8x8_qp12.264",
                                         "es_h264_cabac_idc1_mbaff.264", "es_h264_cabac_idc1_mbaff_qp8.264",
                                         "es_h264_cabac_mbaff_i16x16.264", "es_h264_cabac_444_mbaff_idc1.264",
                                         "es_h264_high10.264", "es_h264_cavlc_high10_pcm.264"),
                         FileName);

// Reference indices stay available on pictures with direct blocks; only a
// temporal direct macroblock of an MBAFF frame whose list 0 has more than
// one entry is marked unknown, and its neighbours in the picture keep
// theirs. Progressive temporal direct with several references is derived
// from the co-located picture.
TEST(AvcRecords, DirectBlocksCarryIndicesUnlessTemporalInMbaffWithSeveralReferences) {
  struct Case {
    const char* file;
    bool someUnknown;
  };
  for (const Case& k : {Case{"es_h264.264", false}, Case{"es_h264_direct_temporal.264", false},
                        Case{"es_h264_direct_temporal_ref3.264", false},
                        Case{"es_h264_direct_temporal_mbaff.264", true}}) {
    SCOPED_TRACE(k.file);
    // Both count macroblocks over the whole stream, not per picture, so a picture without direct
    // blocks does not fail the test.
    int unknown = 0, direct = 0;
    for (const AvcRecordCopy& r : AvcRecordsOf(k.file)) {
      ASSERT_NE(r.available & kAvcHasRefIdx, 0u);
      for (const AvcMbInfo& mb : r.mbs) {
        bool hasDirect = false;
        // A direction of 4 is what the test takes for a direct block, apart from 1, 2 and 3 for
        // the lists. One such 8x8 block is enough, and the macroblock still counts once.
        for (uint8_t d : mb.pred_direction) hasDirect |= d == 4;
        direct += hasDirect;
        if (!(mb.flags & kAvcMbRefIdxUnknown)) continue;
        ++unknown;
        // An unknown index is accepted only where a direct block explains it; on any other
        // macroblock the flag is an error.
        EXPECT_TRUE(hasDirect) << "macroblock " << mb.column << "," << mb.row;
      }
    }
    // Guards against an empty success: without direct macroblocks the checks above would have had
    // nothing to look at.
    EXPECT_GT(direct, 0);
    // Comparing the two truth values also fails when the MBAFF stream reports no unknown index at
    // all, so its entry in the table has to be changed if that case is ever derived.
    EXPECT_EQ(unknown > 0, k.someUnknown);
    // Strictly less, so that even in the MBAFF stream at least one direct macroblock keeps its
    // indices.
    EXPECT_LT(unknown, direct);
  }
}

// The co-located picture of a B picture is walked for it when its own record
// was not asked (or is asked only later): the indices are the same whichever
// pictures ask.
TEST(AvcRecords, TemporalDirectIndicesDoNotDependOnWhichPicturesAskForRecords) {
  for (const char* file : {"es_h264_direct_temporal_ref3.264", "es_h264_direct_temporal_mbaff.264"}) {
    // MBAFF field macroblocks stay unknown; progressive pictures know all.
    const bool progressive = std::string(file).find("mbaff") == std::string::npos;
    const std::vector<AvcRecordCopy> all = AvcRecordsOf(file);
    ASSERT_FALSE(all.empty());
    // Each stride leaves out a different set of pictures, so a co-located picture can have its own
    // record in one run and need a walk from its kept unit in another.
    for (size_t stride : {2, 3, 5}) {
      SCOPED_TRACE(std::string(file) + " stride " + std::to_string(stride));
      const std::vector<AvcRecordCopy> some = AvcRecordsOf(file, stride);
      // The list keeps its full length whatever the stride, so index i means the same picture in
      // both runs. With stride 3, pictures 0, 3, 6 and so on are compared.
      ASSERT_EQ(some.size(), all.size());
      for (size_t i = 0; i < all.size(); i += stride) {
        ASSERT_EQ(some[i].mbs.size(), all[i].mbs.size());
        for (size_t m = 0; m < all[i].mbs.size(); ++m) {
          const AvcMbInfo& a = all[i].mbs[m];
          const AvcMbInfo& b = some[i].mbs[m];
          const std::string at = "picture " + std::to_string(i) + " mb " + std::to_string(m);
          // The flag is compared before the indices: a block unknown in one run and resolved in
          // the other is reported as such, not as a differing index.
          ASSERT_EQ(b.flags & kAvcMbRefIdxUnknown, a.flags & kAvcMbRefIdxUnknown) << at;
          if (progressive) {
            ASSERT_EQ(b.flags & kAvcMbRefIdxUnknown, 0u) << at;
          }
          // All 32 entries, sixteen for each list, so blocks that are not direct are held to the
          // same rule.
          for (int k = 0; k < 32; ++k) ASSERT_EQ(a.mv[k].ref_idx, b.mv[k].ref_idx) << at;
        }
      }
    }
  }
}

TEST(AvcRecords, EightSlicesPerPictureWithTheirHeaders) {
  const std::vector<AvcRecordCopy> records = AvcRecordsOf("es_h264_slices8.264");
  ASSERT_FALSE(records.empty());
  for (const AvcRecordCopy& r : records) {
    ASSERT_EQ(r.slices.size(), 8u);
    EXPECT_EQ(r.slices[0].first_mb_in_slice, 0);
    // Strictly rising starts also rule out a slice recorded twice. The slice number test above
    // depends on this order.
    for (size_t s = 1; s < r.slices.size(); ++s)
      EXPECT_GT(r.slices[s].first_mb_in_slice, r.slices[s - 1].first_mb_in_slice);
  }
}

// Each picture's slice records against the slice headers FFmpeg's trace
// prints for the access unit it came from (frames: a picture starts at
// first_mb_in_slice 0).
TEST_P(AvcRecordStreams, SliceHeadersAreTheTracedOnesOfTheirPicture) {
  const std::string file = GetParam();
  const std::vector<AvcRecordCopy> records = AvcRecordsOf(file);
  std::vector<std::vector<std::map<std::string, int64_t>>> traced;
  for (const auto& unit : spl_test::ReadTrace(file + ".trace.txt", {})) {
    if (unit.name != "Slice Header") continue;
    std::map<std::string, int64_t> fields;
    // emplace keeps the first value if a name occurs twice in a unit.
    for (const auto& [name, value] : unit.fields) fields.emplace(name, value);
    // A header that starts at macroblock 0 opens a new picture. The test for an empty list covers
    // a trace that begins in mid-picture, where back() on the next line would have no element to
    // return.
    if (fields["first_mb_in_slice"] == 0 || traced.empty()) traced.emplace_back();
    traced.back().push_back(fields);
  }
  // The trace is in stream order, while records come in the order pictures are delivered. This
  // gives the access unit of each delivered picture, so traced is indexed through it and never by
  // i directly.
  const std::vector<size_t> units = UnitOfEachPicture(file);
  ASSERT_EQ(records.size(), units.size());
  ASSERT_EQ(traced.size(), units.size()) << "one traced picture per access unit";
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE("picture " + std::to_string(i));
    const auto& slices = traced[units[i]];
    ASSERT_EQ(records[i].slices.size(), slices.size());
    for (size_t k = 0; k < slices.size(); ++k) {
      const AvcSliceRecord& r = records[i].slices[k];
      const auto& t = slices[k];
      auto expect = [&](const char* name, int64_t value) {
        // A name absent from the trace is passed over, because many header fields are conditional:
        // idr_pic_id, for one, is present only in IDR slices.
        auto found = t.find(name);
        if (found != t.end()) {
          EXPECT_EQ(value, found->second) << "slice " << k << " " << name;
        }
      };
      expect("nal_ref_idc", r.nal_ref_idc);
      expect("nal_unit_type", r.nal_unit_type);
      expect("first_mb_in_slice", r.first_mb_in_slice);
      expect("slice_type", r.slice_type);
      expect("pic_parameter_set_id", r.pic_parameter_set_id);
      expect("frame_num", r.frame_num);
      expect("field_pic_flag", r.field_pic_flag);
      expect("idr_pic_id", r.idr_pic_id);
      expect("pic_order_cnt_lsb", r.pic_order_cnt_lsb);
      expect("direct_spatial_mv_pred_flag", r.direct_spatial_mv_pred_flag);
      expect("num_ref_idx_active_override_flag", r.num_ref_idx_active_override_flag);
      expect("cabac_init_idc", r.cabac_init_idc);
      expect("slice_qp_delta", r.slice_qp_delta);
      expect("disable_deblocking_filter_idc", r.disable_deblocking_filter_idc);
      // The bitstream codes half the offset and the record holds the full one: a traced 3 stands
      // as 6 in the record.
      if (t.count("slice_alpha_c0_offset_div2")) expect("slice_alpha_c0_offset_div2", r.slice_alpha_c0_offset / 2);
      if (t.count("slice_beta_offset_div2")) expect("slice_beta_offset_div2", r.slice_beta_offset / 2);
    }
  }
}

// The fields of the last SPS the trace prints against the record's slot.
struct SpsCase {
  const char* file;
  // The slot where the SPS is expected; all other slots must be invalid.
  int id;
};
// Without this GoogleTest would print the struct as raw bytes, pointer included. It is found by
// argument lookup, so it has to stay in the namespace of SpsCase.
void PrintTo(const SpsCase& c, std::ostream* os) { *os << c.file; }

class AvcSpsTrace : public testing::TestWithParam<SpsCase> {};

TEST_P(AvcSpsTrace, ParameterSetsInTheirSlotsMatchTheTrace) {
  const std::vector<AvcRecordCopy> records = AvcRecordsOf(GetParam().file);
  ASSERT_FALSE(records.empty());
  const auto trace = spl_test::ReadTrace(std::string(GetParam().file) + ".trace.txt", {});
  std::map<std::string, int64_t> traced;
  for (const auto& unit : trace)
    if (unit.name == "Sequence Parameter Set") {
      // Clearing at each SPS leaves only the last one, which belongs with the last record checked
      // below. Without it emplace would keep the values of the first.
      traced.clear();
      for (const auto& [name, value] : unit.fields) traced.emplace(name, value);
    }
  ASSERT_FALSE(traced.empty());
  const AvcRecordCopy& r = records.back();
  for (int id = 0; id < kAvcSpsSlots; ++id) EXPECT_EQ(r.sps[size_t(id)].valid, id == GetParam().id ? 1 : 0) << id;
  const AvcSpsRecord& s = r.sps[size_t(GetParam().id)];
  // The names are those the trace prints and can differ from the record's fields:
  // max_num_ref_frames is compared with num_ref_frames.
  const std::pair<const char*, int32_t> fields[] = {
      {"profile_idc", s.profile_idc},
      {"level_idc", s.level_idc},
      {"seq_parameter_set_id", s.seq_parameter_set_id},
      {"chroma_format_idc", s.chroma_format_idc},
      {"log2_max_frame_num_minus4", s.log2_max_frame_num_minus4},
      {"pic_order_cnt_type", s.pic_order_cnt_type},
      {"log2_max_pic_order_cnt_lsb_minus4", s.log2_max_pic_order_cnt_lsb_minus4},
      {"max_num_ref_frames", s.num_ref_frames},
      {"pic_width_in_mbs_minus1", s.pic_width_in_mbs_minus1},
      {"pic_height_in_map_units_minus1", s.pic_height_in_map_units_minus1},
      {"frame_mbs_only_flag", s.frame_mbs_only_flag},
      {"mb_adaptive_frame_field_flag", s.mb_adaptive_frame_field_flag},
      {"direct_8x8_inference_flag", s.direct_8x8_inference_flag},
      {"frame_cropping_flag", s.frame_cropping_flag},
      {"vui_parameters_present_flag", s.vui_parameters_present_flag},
      {"timing_info_present_flag", s.vui.timing_info_present_flag},
      {"nal_hrd_parameters_present_flag", s.vui.nal_hrd_parameters_present_flag},
      {"pic_struct_present_flag", s.vui.pic_struct_present_flag},
      {"bit_rate_scale", s.vui.nal_hrd.bit_rate_scale},
      {"cpb_size_scale", s.vui.nal_hrd.cpb_size_scale},
      {"bit_rate_value_minus1[0]", s.vui.nal_hrd.bit_rate_value_minus1[0]},
      {"cpb_size_value_minus1[0]", s.vui.nal_hrd.cpb_size_value_minus1[0]},
  };
  int compared = 0;
  for (const auto& [name, value] : fields) {
    auto found = traced.find(name);
    if (found == traced.end()) continue;
    EXPECT_EQ(value, found->second) << name;
    ++compared;
  }
  // Missing names are skipped above, so a renamed trace field would go unnoticed. At least 12 of
  // the 22 must really have been compared.
  EXPECT_GE(compared, 12);

  // The PPS the trace prints last, in its slot.
  std::map<std::string, int64_t> pps;
  for (const auto& unit : trace)
    if (unit.name == "Picture Parameter Set") {
      pps.clear();
      for (const auto& [name, value] : unit.fields) pps.emplace(name, value);
    }
  // Checked first because the lookup on the next line would otherwise insert a 0 and quietly
  // compare slot 0.
  ASSERT_TRUE(pps.count("pic_parameter_set_id"));
  const AvcPpsRecord& p = r.pps[size_t(pps["pic_parameter_set_id"])];
  EXPECT_EQ(p.valid, 1);
  const std::pair<const char*, int32_t> ppsFields[] = {
      {"seq_parameter_set_id", p.seq_parameter_set_id},
      {"entropy_coding_mode_flag", p.entropy_coding_mode_flag},
      {"bottom_field_pic_order_in_frame_present_flag", p.pic_order_present_flag},
      {"num_slice_groups_minus1", p.num_slice_groups_minus1},
      {"num_ref_idx_l0_default_active_minus1", p.num_ref_idx_l0_active_minus1},
      {"num_ref_idx_l1_default_active_minus1", p.num_ref_idx_l1_active_minus1},
      {"weighted_pred_flag", p.weighted_pred_flag},
      {"weighted_bipred_idc", p.weighted_bipred_idc},
      {"pic_init_qp_minus26", p.pic_init_qp_minus26},
      {"pic_init_qs_minus26", p.pic_init_qs_minus26},
      {"chroma_qp_index_offset", p.chroma_qp_index_offset},
      {"deblocking_filter_control_present_flag", p.deblocking_filter_control_present_flag},
      {"constrained_intra_pred_flag", p.constrained_intra_pred_flag},
      {"redundant_pic_cnt_present_flag", p.redundant_pic_cnt_present_flag},
      {"transform_8x8_mode_flag", p.transform_8x8_mode_flag},
      {"second_chroma_qp_index_offset", p.second_chroma_qp_index_offset},
  };
  compared = 0;
  for (const auto& [name, value] : ppsFields) {
    auto found = pps.find(name);
    if (found == pps.end()) continue;
    EXPECT_EQ(value, found->second) << name;
    ++compared;
  }
  // The last two names are in a PPS only when it carries the optional extension, so not all 16 can
  // be demanded.
  EXPECT_GE(compared, 12);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AvcSpsTrace,
                         testing::Values(SpsCase{"es_h264_cavlc_id3.264", 3}, SpsCase{"es_h264_hrd.264", 0},
                                         SpsCase{"es_h264_poc2.264", 0}, SpsCase{"es_h264_interlaced.264", 0},
                                         SpsCase{"es_h264_444.264", 0}),
                         [](const testing::TestParamInfo<SpsCase>& info) {
                           return test_support::FixtureTestName(info.param.file);
                         });

TEST(AvcRecords, SeiRecordsOnePerSeiUnit) {
  const std::vector<AvcRecordCopy> records = AvcRecordsOf("es_h264_hrd.264");
  ASSERT_FALSE(records.empty());
  int withTiming = 0;
  for (const AvcRecordCopy& r : records) {
    // A unit with either message adds one, and a unit with both still adds one.
    for (const AvcSeiRecord& sei : r.sei) withTiming += sei.pic_timing.present || sei.buffering_period.present;
  }
  EXPECT_GT(withTiming, 0);
}

// The hand-over: the address GetValue gives inside Receive is the one it
// gives after Receive returned, with the same content, and none before the
// first picture.
TEST(AvcRecords, RecordInsideAndAfterReceiveIsTheSameAndNullBeforeTheFirstPicture) {
  const std::string file = "es_h264.264";
  DecoderChain chain(InputTypeFor(file, outside::VideoCodec::H264, 400000), true, PacketSamples(file, 400000));
  ASSERT_EQ(chain.connected, S_OK);
  outside::COutsideDecoder* decoder = chain.decoder.Get();
  EXPECT_EQ(RecordAddress(decoder, kAvcRecordParam), nullptr);
  std::vector<AvcRecordCopy> inside;
  chain.sink->onReceive = [&](IMediaSample*) {
    // The content is copied during the call, while the record still describes the sample being
    // delivered; keeping only the address would not show later changes.
    inside.push_back(CopyAvcRecord(static_cast<const AvcPictureInfo*>(RecordAddress(decoder, kAvcRecordParam))));
  };
  ASSERT_TRUE(chain.PlayToEnd());
  // The callback would add further copies to the list if another sample came, and back() must stay
  // the last picture played.
  chain.sink->onReceive = nullptr;
  ASSERT_FALSE(inside.empty());
  const AvcRecordCopy after =
      CopyAvcRecord(static_cast<const AvcPictureInfo*>(RecordAddress(decoder, kAvcRecordParam)));
  const AvcRecordCopy& last = inside.back();
  EXPECT_EQ(after.address, last.address);
  ASSERT_EQ(after.mbs.size(), last.mbs.size());
  // The sizes were asserted equal just before, so the comparison cannot read past the shorter
  // copy. It covers every byte of the records, not chosen fields.
  EXPECT_EQ(std::memcmp(after.mbs.data(), last.mbs.data(), after.mbs.size() * sizeof(AvcMbInfo)), 0);
  EXPECT_EQ(after.slices.size(), last.slices.size());
}

}  // namespace
