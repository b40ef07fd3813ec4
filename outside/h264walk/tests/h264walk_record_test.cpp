// What a walked macroblock puts into its AvcMbInfo record: each field at
// the place and in the numbering the record gives it, and the decoder's
// own fields (vectors, partitions of direct macroblocks) left alone.

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "outside/h264walk/h264walk_mb_types.h"
#include "outside/h264walk/h264walk_record.h"
#include "outside/h264walk/h264walk_slice_data.h"
#include "tests/support/test_seed.h"

namespace {

using namespace h264walk;
using namespace avc_records;

// A record as the decoder hands it over: its own fields set, vectors'
// indices -1.
AvcMbInfo DecoderRecord(uint32_t sliceTypeBits) {
  AvcMbInfo mb{};
  mb.flags = sliceTypeBits;
  mb.partition_mode = 3;
  for (AvcMotionVector& v : mb.mv) {
    v.x = 7;
    v.ref_idx = -1;
  }
  return mb;
}

constexpr uint32_t kISlice = 0x100, kPSlice = 0x200, kBSlice = 0x300;

TEST(FillRecord, IntraNxNModesGoToTheirRasterPlaceWithTheChromaModeAndQp) {
  MbState m;
  m.kind = MbKind::kINxN;
  m.intra = true;
  m.mb_type = 0;
  m.intra_chroma_pred_mode = 3;
  m.qp = 31;
  // Mode of luma4x4BlkIdx b is b % 9: block 2 is raster (0, 1), block 5 (3, 0).
  for (int b = 0; b < 16; ++b) m.intra_pred_mode[b] = static_cast<int8_t>(b % 9);
  MbSyntax s;
  s.intra_bits = 40;
  AvcMbInfo mb = DecoderRecord(kISlice);
  FillRecord(m, s, false, 1, false, 100, mb);
  EXPECT_EQ(mb.kind, kRecordIntraNxN);
  EXPECT_EQ(mb.flags, kISlice | kAvcMbIntra);
  EXPECT_EQ(mb.intra4x4_pred_mode[0], 0);
  EXPECT_EQ(mb.intra4x4_pred_mode[6 * 1 + 0], 2);
  EXPECT_EQ(mb.intra4x4_pred_mode[6 * 0 + 3], 5);
  EXPECT_EQ(mb.intra4x4_pred_mode[6 * 3 + 3], 15 % 9);
  EXPECT_EQ(mb.intra4x4_pred_mode[6 * 2 + 1], 9 % 9);
  EXPECT_EQ(mb.intra_chroma_pred_mode, 3);
  EXPECT_EQ(mb.qp, 31);
  EXPECT_EQ(mb.size_bits, 100);
  EXPECT_EQ(mb.intra_pred_bits, 40);
  for (uint8_t d : mb.pred_direction) EXPECT_EQ(d, 0);
  for (uint8_t p : mb.sub_partition_mode) EXPECT_EQ(p, kSubNone);
  EXPECT_EQ(mb.partition_mode, 0);
}

TEST(FillRecord, Intra16x16AndPcmKeepTheirModeAndQpRules) {
  MbTypeInfo i16;
  ASSERT_TRUE(MbTypeOf(SliceKind::kI, 1 + 2 + 4 * 1, i16));  // I_16x16_2_1_0
  MbState m;
  m.kind = MbKind::kI16x16;
  m.intra = true;
  m.mb_type = 7;
  m.qp = 20;
  m.intra_chroma_pred_mode = 1;
  MbSyntax s;
  s.type = i16;
  AvcMbInfo mb = DecoderRecord(kISlice);
  FillRecord(m, s, false, 1, false, 50, mb);
  EXPECT_EQ(mb.kind, kRecordIntra16x16);
  EXPECT_EQ(mb.mb_type, 7);
  EXPECT_EQ(mb.intra16x16_pred_mode, 2);
  EXPECT_EQ(mb.intra_chroma_pred_mode, 1);
  for (int8_t mode : mb.intra4x4_pred_mode) EXPECT_EQ(mode, 0);

  // I_PCM: QP 0, as the deblocking filter (and libavcodec) takes it.
  m.kind = MbKind::kIPcm;
  m.mb_type = 25;
  s.type = MbTypeInfo{};
  s.type.kind = MbKind::kIPcm;
  FillRecord(m, s, false, 1, false, 3104, mb);
  EXPECT_EQ(mb.kind, kRecordPcm);
  EXPECT_EQ(mb.qp, 0);
  EXPECT_EQ(mb.intra16x16_pred_mode, 0);
}

TEST(FillRecord, SkippedMacroblocksTakeTheirTableNumbersAndLists) {
  MbState m;
  m.kind = MbKind::kSkip;
  m.qp = 28;
  for (int b = 0; b < 4; ++b) m.ref_idx[0][b] = 0;
  MbSyntax s;
  for (uint8_t& p : s.pred) p = kPredL0;
  AvcMbInfo p = DecoderRecord(kPSlice);
  FillRecord(m, s, false, 1, false, 0, p);
  EXPECT_EQ(p.kind, kRecordSkip);
  EXPECT_EQ(p.mb_type, 5);  // P_Skip after the five P types
  EXPECT_EQ(p.partition_mode, 0);
  for (int b = 0; b < 16; ++b) {
    EXPECT_EQ(p.mv[b].ref_idx, 0);
    EXPECT_EQ(p.mv[16 + b].ref_idx, -1);
    EXPECT_EQ(p.mv[b].x, 7);  // the decoder's vector stays
  }
  // B_Skip: direct, its partitions are the decoder's.
  m.direct8x8 = 0xF;
  m.ref_idx[1][0] = m.ref_idx[1][1] = m.ref_idx[1][2] = m.ref_idx[1][3] = 1;
  for (uint8_t& d : s.pred) d = kPredDirect;
  AvcMbInfo b = DecoderRecord(kBSlice);
  FillRecord(m, s, true, 1, false, 0, b);
  EXPECT_EQ(b.mb_type, 23);  // B_Skip after the 23 B types
  EXPECT_EQ(b.partition_mode, 3);
  for (uint8_t d : b.pred_direction) EXPECT_EQ(d, kPredDirect);
  EXPECT_EQ(b.mv[16 + 15].ref_idx, 1);
}

TEST(FillRecord, SubMacroblocksCarryTheirShapesListsAndIndicesPer8x8) {
  MbTypeInfo b8x8;
  ASSERT_TRUE(MbTypeOf(SliceKind::kB, 22, b8x8));
  MbState m;
  m.kind = MbKind::kInter;
  m.mb_type = 22;
  m.field = true;
  m.transform8x8 = false;
  m.direct8x8 = 0x4;  // 8x8 block 2 is B_Direct_8x8
  const int8_t refs[2][4] = {{2, -1, 0, 1}, {-1, 0, 1, 3}};
  std::memcpy(m.ref_idx, refs, sizeof refs);
  MbSyntax s;
  s.type = b8x8;
  const uint8_t shapes[4] = {kSub8x4, kSub4x4, kSub8x8, kSub4x8};
  const uint8_t preds[4] = {kPredL0, kPredL1, kPredDirect, kPredBi};
  std::memcpy(s.sub_shape, shapes, 4);
  std::memcpy(s.pred, preds, 4);
  s.mv_bits = 30;
  s.coefficient_bits = 20;
  AvcMbInfo mb = DecoderRecord(kBSlice);
  FillRecord(m, s, true, 1, true, 60, mb);
  EXPECT_EQ(mb.kind, kRecordInter8x8);
  EXPECT_EQ(mb.flags, kBSlice | kAvcMbField | kAvcMbBottomOfPair);
  EXPECT_EQ(mb.partition_mode, k8x8);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(mb.sub_partition_mode[i], shapes[i]) << i;
    EXPECT_EQ(mb.pred_direction[i], preds[i]) << i;
  }
  // 8x8 block b covers raster 4x4 blocks from 8 * (b / 2) + 2 * (b % 2).
  for (int list = 0; list < 2; ++list)
    for (int b8 = 0; b8 < 4; ++b8) {
      const int corner = 8 * (b8 / 2) + 2 * (b8 % 2);
      for (int k : {0, 1, 4, 5}) EXPECT_EQ(mb.mv[16 * list + corner + k].ref_idx, refs[list][b8]) << list << b8;
    }
  EXPECT_EQ(mb.size_bits, 60);
  EXPECT_EQ(mb.mv_bits, 30);
  EXPECT_EQ(mb.coefficient_bits, 20);

  // Temporal direct blocks whose indices are not known keep the decoder's.
  m.direct_refs_unknown = true;
  AvcMbInfo unknown = DecoderRecord(kBSlice);
  FillRecord(m, s, true, 1, false, 60, unknown);
  EXPECT_TRUE(unknown.flags & kAvcMbRefIdxUnknown);
  EXPECT_EQ(unknown.mv[8].ref_idx, -1);
  EXPECT_EQ(unknown.mv[0].ref_idx, 2);
}

TEST(FillRecord, TransformFlagAndCodedBlocksOfAnInterMacroblock) {
  MbTypeInfo p16x8;
  ASSERT_TRUE(MbTypeOf(SliceKind::kP, 1, p16x8));
  MbState m;
  m.kind = MbKind::kInter;
  m.mb_type = 1;
  m.transform8x8 = true;
  m.coded_blocks = 0xF0 | uint64_t{1} << (kCodedBlockDcBit + 1);  // 8x8 block 1, Cb DC
  MbSyntax s;
  s.type = p16x8;
  s.pred[0] = s.pred[1] = s.pred[2] = s.pred[3] = kPredL0;
  AvcMbInfo mb = DecoderRecord(kPSlice);
  FillRecord(m, s, false, 1, false, 10, mb);
  EXPECT_EQ(mb.kind, kRecordInter16x8);
  EXPECT_EQ(mb.partition_mode, k16x8);
  EXPECT_EQ(mb.flags, kPSlice | kAvcMbTransform8x8);
  // Raster 4x4 blocks 2, 3, 6, 7 at bits 3, 4, 7, 8; Cb DC at 17.
  EXPECT_EQ(mb.coded_block_bits[0], (1u << 3) | (1u << 4) | (1u << 7) | (1u << 8) | (1u << 17));
  EXPECT_EQ(mb.coded_block_bits[1], 0u);
}

// The record path of skipped macroblocks against the general one, fed
// the syntax a sink is handed for them by default: random decoder records
// (every byte, flags included) and skipped states as the slice data leaves
// them, P and B, frame and field, top and bottom, indices known or not.
TEST(FillSkipRecord, WritesWhatFillRecordWritesFromTheImpliedSyntax) {
  struct GeneralSink : MbSink {
    bool bSlice = false, bottom = false;
    AvcMbInfo* mb = nullptr;
    void Macroblock(int, const MbState& state, const MbSyntax& syntax, int64_t bits) override {
      FillRecord(state, syntax, bSlice, 1, bottom, bits, *mb);
    }
    void FieldFlagChanged(int, const MbState&) override {}
  };
  std::mt19937_64 rng(test_support::Seed());
  for (int i = 0; i < 4000; ++i) {
    const bool bSlice = rng() & 1, bottom = rng() & 1;
    MbState m;
    for (int8_t& mode : m.intra_pred_mode) mode = 2;
    m.kind = MbKind::kSkip;
    m.mb_type = bSlice ? 23 : 5;
    m.field = rng() & 1;
    m.qp = static_cast<uint8_t>(rng() % 52);
    if (bSlice) {
      m.direct8x8 = 0xF;
      m.direct_refs_unknown = rng() % 4 == 0;
      for (auto& list : m.ref_idx)
        for (int8_t& ref : list) ref = static_cast<int8_t>(static_cast<int>(rng() % 34) - 1);
      if (m.direct_refs_unknown) m.ref_idx[0][0] = m.ref_idx[0][1] = m.ref_idx[0][2] = m.ref_idx[0][3] = -1;
    } else {
      m.ref_idx[0][0] = m.ref_idx[0][1] = m.ref_idx[0][2] = m.ref_idx[0][3] = 0;
    }
    AvcMbInfo decoder;
    auto* bytes = reinterpret_cast<uint8_t*>(&decoder);
    for (size_t b = 0; b < sizeof decoder; ++b) bytes[b] = static_cast<uint8_t>(rng());
    AvcMbInfo general = decoder, skip = decoder;
    GeneralSink sink;
    sink.bSlice = bSlice;
    sink.bottom = bottom;
    sink.mb = &general;
    sink.MbSink::Skipped(0, m, bSlice);
    FillSkipRecord(m, bSlice, bottom, skip);
    ASSERT_EQ(std::memcmp(&general, &skip, sizeof skip), 0) << "case " << i << (bSlice ? " B" : " P");
  }
}

}  // namespace

