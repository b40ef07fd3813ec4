// The walker's constant tables: every CAVLC code table is prefix-free and
// fits its code space (a mistyped code word breaks one of the two), the
// coded_block_pattern mappings are permutations, and the mb_type tables give
// the kinds and shapes of the standard's rows.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "outside/h264walk/h264walk_cavlc_tables.h"
#include "outside/h264walk/h264walk_mb_types.h"
#include "outside/h264walk/h264walk_record.h"

namespace {

using namespace h264walk;

struct CodeTable {
  std::string name;
  const uint8_t* lengths;
  const uint8_t* codes;
  int count;
};

std::vector<CodeTable> AllCodeTables() {
  std::vector<CodeTable> t;
  for (int i = 0; i < 4; ++i)
    t.push_back({"coeff_token " + std::to_string(i), kCoeffTokenLength[i], kCoeffTokenCode[i], 68});
  t.push_back({"coeff_token chroma DC", kChromaDcCoeffTokenLength, kChromaDcCoeffTokenCode, 20});
  t.push_back({"coeff_token 4:2:2 chroma DC", kChroma422DcCoeffTokenLength, kChroma422DcCoeffTokenCode, 36});
  for (int i = 0; i < 15; ++i)
    t.push_back({"total_zeros " + std::to_string(i + 1), kTotalZerosLength[i], kTotalZerosCode[i], 16});
  for (int i = 0; i < 3; ++i)
    t.push_back({"chroma DC total_zeros " + std::to_string(i + 1), kChromaDcTotalZerosLength[i],
                 kChromaDcTotalZerosCode[i], 4});
  for (int i = 0; i < 7; ++i)
    t.push_back({"4:2:2 chroma DC total_zeros " + std::to_string(i + 1), kChroma422DcTotalZerosLength[i],
                 kChroma422DcTotalZerosCode[i], 8});
  for (int i = 0; i < 7; ++i)
    t.push_back({"run_before " + std::to_string(i + 1), kRunBeforeLength[i], kRunBeforeCode[i], 16});
  return t;
}

TEST(CavlcCodeTables, AreLegalPrefixCodes) {
  for (const CodeTable& t : AllCodeTables()) {
    double kraft = 0;
    for (int i = 0; i < t.count; ++i) {
      if (t.lengths[i] == 0) continue;
      EXPECT_LT(t.codes[i], 1u << t.lengths[i]) << t.name << " entry " << i;
      kraft += 1.0 / static_cast<double>(1u << t.lengths[i]);
      for (int j = 0; j < t.count; ++j) {
        if (j == i || t.lengths[j] == 0 || t.lengths[j] < t.lengths[i]) continue;
        EXPECT_NE(t.codes[j] >> (t.lengths[j] - t.lengths[i]), t.codes[i])
            << t.name << ": entry " << i << " is a prefix of entry " << j;
      }
    }
    EXPECT_LE(kraft, 1.0) << t.name;
  }
}

// The tables whose every code word is used fill their code space.
TEST(CavlcCodeTables, CompleteTablesFillTheirCodeSpace) {
  for (const CodeTable& t : AllCodeTables()) {
    if (t.name.rfind("run_before", 0) != 0 && t.name.rfind("chroma DC total_zeros", 0) != 0) continue;
    double kraft = 0;
    for (int i = 0; i < t.count; ++i)
      if (t.lengths[i]) kraft += 1.0 / static_cast<double>(1u << t.lengths[i]);
    // run_before for more than 6 zeros leaves its all-zero words unused.
    if (t.name == "run_before 7") EXPECT_LT(kraft, 1.0) << t.name;
    else EXPECT_EQ(kraft, 1.0) << t.name;
  }
}

TEST(CodedBlockPatternMapping, EveryPatternHasOneCodeNumber) {
  const std::pair<const uint8_t*, int> maps[] = {
      {kCbpIntra, 48}, {kCbpInter, 48}, {kCbpIntraNoChroma, 16}, {kCbpInterNoChroma, 16}};
  for (const auto& [map, count] : maps) {
    const std::set<int> values(map, map + count);
    EXPECT_EQ(static_cast<int>(values.size()), count);
    EXPECT_EQ(*values.rbegin(), count - 1);
  }
}

struct MbTypeCase {
  SliceKind slice;
  uint32_t mb_type;
  MbKind kind;
  uint8_t shape;
  uint8_t pred0, pred1;
};

TEST(MbTypeTables, GiveTheKindShapeAndListsOfEachRow) {
  const MbTypeCase cases[] = {
      {SliceKind::kI, 0, MbKind::kINxN, 0, 0, 0},
      {SliceKind::kI, 25, MbKind::kIPcm, 0, 0, 0},
      {SliceKind::kP, 0, MbKind::kInter, k16x16, kPredL0, kPredL0},
      {SliceKind::kP, 2, MbKind::kInter, k8x16, kPredL0, kPredL0},
      {SliceKind::kP, 4, MbKind::kInter, k8x8, kPredL0, kPredL0},
      {SliceKind::kP, 5, MbKind::kINxN, 0, 0, 0},
      {SliceKind::kP, 30, MbKind::kIPcm, 0, 0, 0},
      {SliceKind::kB, 0, MbKind::kDirect16x16, k8x8, kPredDirect, kPredDirect},
      {SliceKind::kB, 3, MbKind::kInter, k16x16, kPredBi, kPredBi},
      {SliceKind::kB, 8, MbKind::kInter, k16x8, kPredL0, kPredL1},
      {SliceKind::kB, 11, MbKind::kInter, k8x16, kPredL1, kPredL0},
      {SliceKind::kB, 17, MbKind::kInter, k8x16, kPredBi, kPredL0},
      {SliceKind::kB, 21, MbKind::kInter, k8x16, kPredBi, kPredBi},
      {SliceKind::kB, 22, MbKind::kInter, k8x8, 0, 0},
      {SliceKind::kB, 23, MbKind::kINxN, 0, 0, 0},
      {SliceKind::kSI, 0, MbKind::kSI, 0, 0, 0},
      {SliceKind::kSI, 1, MbKind::kINxN, 0, 0, 0},
  };
  for (const MbTypeCase& c : cases) {
    MbTypeInfo info;
    ASSERT_TRUE(MbTypeOf(c.slice, c.mb_type, info)) << c.mb_type;
    EXPECT_EQ(info.kind, c.kind) << c.mb_type;
    if (c.kind == MbKind::kInter || c.kind == MbKind::kDirect16x16) {
      EXPECT_EQ(info.shape, c.shape) << c.mb_type;
      EXPECT_EQ(info.pred[0], c.pred0) << c.mb_type;
      EXPECT_EQ(info.pred[1], c.pred1) << c.mb_type;
    }
  }
  // I_16x16_<mode>_<chroma>_<luma>: mb_type 1 + mode + 4 chroma + 12 (luma 15).
  MbTypeInfo info;
  ASSERT_TRUE(MbTypeOf(SliceKind::kI, 1 + 3 + 4 * 2 + 12, info));
  EXPECT_EQ(info.kind, MbKind::kI16x16);
  EXPECT_EQ(info.i16_mode, 3);
  EXPECT_EQ(info.i16_cbp_chroma, 2);
  EXPECT_EQ(info.i16_cbp_luma, 15);
  EXPECT_FALSE(MbTypeOf(SliceKind::kI, 26, info));
  EXPECT_FALSE(MbTypeOf(SliceKind::kP, 31, info));
  EXPECT_FALSE(MbTypeOf(SliceKind::kB, 49, info));
  SubMbTypeInfo sub;
  EXPECT_FALSE(SubMbTypeOf(false, 4, sub));
  EXPECT_FALSE(SubMbTypeOf(true, 13, sub));
  ASSERT_TRUE(SubMbTypeOf(true, 9, sub));
  EXPECT_EQ(sub.shape, kSub4x8);
  EXPECT_EQ(sub.pred, kPredBi);
}

}  // namespace

namespace {

// The record's coded-block bits: luma DC 0, luma blocks 1..16 in raster
// order, chroma DC 17 and 18, Cb blocks from 32 and Cr from 48 in rows of
// four.
TEST(RecordCodedBlockBits, PutEachBlockAtItsRasterPlace) {
  struct Case {
    int chromaArrayType;
    int comp, blk;  // blk -1: the component's DC
    int bit;
  };
  const Case cases[] = {
      {1, 0, -1, 0},  {1, 0, 0, 1},   {1, 0, 2, 5},   {1, 0, 4, 3},   {1, 0, 15, 16},
      {1, 1, -1, 17}, {1, 2, -1, 18}, {1, 1, 0, 32},  {1, 1, 3, 37},  {1, 2, 2, 52},
      {2, 1, 7, 45},  {2, 2, 5, 57},  {3, 1, 4, 34},  {3, 2, 15, 63},
  };
  for (const Case& c : cases) {
    h264walk::MbState m;
    m.coded_blocks = uint64_t{1} << (c.blk < 0 ? h264walk::kCodedBlockDcBit + c.comp : 16 * c.comp + c.blk);
    EXPECT_EQ(h264walk::RecordCodedBlockBits(m, c.chromaArrayType), uint64_t{1} << c.bit)
        << "chroma " << c.chromaArrayType << " component " << c.comp << " block " << c.blk;
  }
}

}  // namespace
