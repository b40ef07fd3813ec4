#include "outside/h264walk/h264walk_record.h"

#include <array>
#include <cstring>

namespace h264walk {

using namespace avc_records;

namespace {

// Raster position (row * 4 + column) of luma4x4BlkIdx.
constexpr uint8_t kRaster[16] = {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15};
int Raster(int blk) { return kRaster[blk]; }
// The raster positions of the 4x4 blocks of each 8x8 block.
constexpr uint8_t kRasterOf8x8[4][4] = {{0, 1, 4, 5}, {2, 3, 6, 7}, {8, 9, 12, 13}, {10, 11, 14, 15}};

// The raster bits of an 8x8 block's 4x4 blocks, by their coded bits in
// luma4x4BlkIdx order: a table lookup per 8x8 block rather than a loop
// over its set bits.
constexpr auto kRasterBitsOf8x8 = [] {
  std::array<std::array<uint16_t, 16>, 4> table{};
  for (int b8 = 0; b8 < 4; ++b8)
    for (int coded = 0; coded < 16; ++coded)
      for (int i = 0; i < 4; ++i)
        if (coded >> i & 1) table[b8][coded] = static_cast<uint16_t>(table[b8][coded] | 1u << kRasterOf8x8[b8][i]);
  return table;
}();

// The raster bits of 16 blocks' coded bits in luma4x4BlkIdx order.
uint64_t RasterBits(uint64_t blocks) {
  return kRasterBitsOf8x8[0][blocks & 15] | kRasterBitsOf8x8[1][blocks >> 4 & 15] |
         kRasterBitsOf8x8[2][blocks >> 8 & 15] | kRasterBitsOf8x8[3][blocks >> 12 & 15];
}

int32_t KindOf(const MbState& m, const MbSyntax& s) {
  switch (m.kind) {
    case MbKind::kSkip: return kRecordSkip;
    case MbKind::kDirect16x16: return kRecordDirect16x16;
    case MbKind::kINxN: return kRecordIntraNxN;
    case MbKind::kI16x16: return kRecordIntra16x16;
    case MbKind::kIPcm: return kRecordPcm;
    case MbKind::kSI: return kRecordSI;
    case MbKind::kInter: break;
  }
  return kRecordInter16x16 + s.type.shape;
}

// FillRefIdx, inline in the record fills: it runs for every macroblock.
[[gnu::always_inline]] inline void WriteRefIdx(const MbState& m, AvcMbInfo& mb) {
  const bool unknown = m.direct8x8 && m.direct_refs_unknown;
  if (unknown) mb.flags |= kAvcMbRefIdxUnknown;
  else mb.flags &= ~static_cast<uint32_t>(kAvcMbRefIdxUnknown);
  // Direct blocks whose indices are not known keep the decoder's.
  const unsigned written = unknown ? ~m.direct8x8 & 0xFu : 0xFu;
  for (int list = 0; list < 2; ++list) {
    AvcMotionVector* mv = mb.mv + 16 * list;
    const int8_t* ref = m.ref_idx[list];
    if (written == 0xF) {
      // Unrolled: this runs for both lists of every macroblock.
      mv[0].ref_idx = mv[1].ref_idx = mv[4].ref_idx = mv[5].ref_idx = ref[0];
      mv[2].ref_idx = mv[3].ref_idx = mv[6].ref_idx = mv[7].ref_idx = ref[1];
      mv[8].ref_idx = mv[9].ref_idx = mv[12].ref_idx = mv[13].ref_idx = ref[2];
      mv[10].ref_idx = mv[11].ref_idx = mv[14].ref_idx = mv[15].ref_idx = ref[3];
      continue;
    }
    for (int b8 = 0; b8 < 4; ++b8) {
      if (!(written >> b8 & 1)) continue;
      for (const uint8_t raster : kRasterOf8x8[b8]) mv[raster].ref_idx = ref[b8];
    }
  }
}

}  // namespace

uint64_t RecordCodedBlockBits(const MbState& m, int chromaArrayType) {
  const uint64_t coded = m.coded_blocks;
  if (coded == 0) return 0;
  uint64_t bits = (coded >> kCodedBlockDcBit & 1) | (coded >> (kCodedBlockDcBit + 1) & 1) << 17 |
                  (coded >> (kCodedBlockDcBit + 2) & 1) << 18;
  bits |= RasterBits(coded & 0xFFFF) << 1;
  for (int comp = 1; comp <= 2; ++comp) {
    // 4:4:4 chroma blocks are numbered as luma; the others in rows of two,
    // the first four as luma's 8x8 block 0, the next four as its block 2.
    const uint64_t blocks = coded >> (16 * comp);
    uint64_t raster = 0;
    if (chromaArrayType == 3) raster = RasterBits(blocks & 0xFFFF);
    else if (chromaArrayType == 2) raster = kRasterBitsOf8x8[0][blocks & 15] | kRasterBitsOf8x8[2][blocks >> 4 & 15];
    else if (chromaArrayType == 1) raster = kRasterBitsOf8x8[0][blocks & 15];
    bits |= raster << (comp == 1 ? 32 : 48);
  }
  return bits;
}

void FillRecord(const MbState& m, const MbSyntax& s, bool bSlice, int chromaArrayType, bool bottom, int64_t bits,
                AvcMbInfo& mb) {
  // Most macroblocks are skipped or inter: their fields are written
  // straight, four bytes of a kind at once, with no loop of branches.
  mb.kind = KindOf(m, s);
  mb.mb_type = m.Skipped() ? (bSlice ? 23 : 5) : m.mb_type;
  const uint32_t own = (m.field ? kAvcMbField : 0u) | (bottom ? kAvcMbBottomOfPair : 0u) |
                       (m.intra ? kAvcMbIntra : 0u) | (m.transform8x8 ? kAvcMbTransform8x8 : 0u);
  mb.flags = (mb.flags & kAvcMbSliceTypeMask) | own;
  const uint64_t coded = m.coded_blocks ? RecordCodedBlockBits(m, chromaArrayType) : 0;
  mb.coded_block_bits[0] = static_cast<uint32_t>(coded);
  mb.coded_block_bits[1] = static_cast<uint32_t>(coded >> 32);
  mb.intra16x16_pred_mode = m.kind == MbKind::kI16x16 ? s.type.i16_mode : 0;
  mb.intra_chroma_pred_mode = static_cast<int8_t>(m.intra ? m.intra_chroma_pred_mode : 0);
  // libavcodec and the deblocking filter take 0 for I_PCM.
  mb.qp = m.Pcm() ? 0 : m.qp;
  std::memset(mb.intra4x4_pred_mode, 0, sizeof mb.intra4x4_pred_mode);
  if (m.kind == MbKind::kINxN)
    for (int blk = 0; blk < 16; ++blk) {
      const int raster = Raster(blk);
      mb.intra4x4_pred_mode[6 * (raster / 4) + raster % 4] = m.intra_pred_mode[blk];
    }
  const bool inter = !m.intra;
  const bool direct = m.kind == MbKind::kDirect16x16 || (m.Skipped() && bSlice);
  const bool sub = inter && s.type.shape == k8x8 && m.kind == MbKind::kInter;
  uint8_t subShapes[4] = {kSubNone, kSubNone, kSubNone, kSubNone};
  uint8_t directions[4] = {};
  if (sub) std::memcpy(subShapes, s.sub_shape, sizeof subShapes);
  if (inter) std::memcpy(directions, s.pred, sizeof directions);
  std::memcpy(mb.sub_partition_mode, subShapes, sizeof subShapes);
  std::memcpy(mb.pred_direction, directions, sizeof directions);
  // Direct and B_Skip partitions come from the vectors the decoder derived.
  if (!direct) mb.partition_mode = inter ? s.type.shape : 0;
  WriteRefIdx(m, mb);
  mb.size_bits = static_cast<int32_t>(bits);
  mb.mv_bits = static_cast<int32_t>(s.mv_bits);
  mb.coefficient_bits = static_cast<int32_t>(s.coefficient_bits);
  mb.intra_pred_bits = static_cast<int32_t>(s.intra_bits);
}

void FillSkipRecord(const MbState& m, bool bSlice, bool bottom, AvcMbInfo& mb) {
  mb.kind = kRecordSkip;
  mb.mb_type = bSlice ? 23 : 5;
  mb.flags = (mb.flags & kAvcMbSliceTypeMask) | (m.field ? kAvcMbField : 0u) | (bottom ? kAvcMbBottomOfPair : 0u);
  mb.coded_block_bits[0] = mb.coded_block_bits[1] = 0;
  mb.intra16x16_pred_mode = 0;
  mb.intra_chroma_pred_mode = 0;
  mb.qp = m.qp;
  std::memset(mb.intra4x4_pred_mode, 0, sizeof mb.intra4x4_pred_mode);
  std::memset(mb.sub_partition_mode, kSubNone, sizeof mb.sub_partition_mode);
  std::memset(mb.pred_direction, bSlice ? kPredDirect : kPredL0, sizeof mb.pred_direction);
  // B_Skip partitions come from the vectors the decoder derived.
  if (!bSlice) mb.partition_mode = k16x16;
  WriteRefIdx(m, mb);
  mb.size_bits = mb.mv_bits = mb.coefficient_bits = mb.intra_pred_bits = 0;
}

void FillRefIdx(const MbState& m, AvcMbInfo& mb) { WriteRefIdx(m, mb); }

}  // namespace h264walk
