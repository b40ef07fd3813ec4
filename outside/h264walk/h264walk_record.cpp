#include "outside/h264walk/h264walk_record.h"

#include <cstring>

namespace h264walk {

using namespace avc_records;

namespace {

// Raster position (row * 4 + column) of luma4x4BlkIdx.
constexpr uint8_t kRaster[16] = {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15};
int Raster(int blk) { return kRaster[blk]; }
// The raster positions of the 4x4 blocks of each 8x8 block.
constexpr uint8_t kRasterOf8x8[4][4] = {{0, 1, 4, 5}, {2, 3, 6, 7}, {8, 9, 12, 13}, {10, 11, 14, 15}};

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

}  // namespace

uint64_t RecordCodedBlockBits(const MbState& m, int chromaArrayType) {
  const uint64_t coded = m.coded_blocks;
  if (coded == 0) return 0;
  uint64_t bits = 0;
  if (coded >> kCodedBlockDcBit & 1) bits |= 1;
  if (coded >> (kCodedBlockDcBit + 1) & 1) bits |= uint64_t{1} << 17;
  if (coded >> (kCodedBlockDcBit + 2) & 1) bits |= uint64_t{1} << 18;
  for (uint64_t b = coded & 0xFFFF; b; b &= b - 1) bits |= uint64_t{1} << (1 + Raster(__builtin_ctzll(b)));
  const uint64_t blocks = chromaArrayType == 3 ? 0xFFFF : chromaArrayType == 2 ? 0xFF : chromaArrayType == 1 ? 0xF : 0;
  for (int comp = 1; comp <= 2; ++comp) {
    const int base = comp == 1 ? 32 : 48;
    for (uint64_t b = (coded >> (16 * comp)) & blocks; b; b &= b - 1) {
      const int blk = __builtin_ctzll(b);
      // 4:4:4 chroma blocks are numbered as luma; the others in rows of two.
      const int pos = chromaArrayType == 3 ? Raster(blk) : 4 * (blk / 2) + blk % 2;
      bits |= uint64_t{1} << (base + pos);
    }
  }
  return bits;
}

void FillRecord(const MbState& m, const MbSyntax& s, bool bSlice, int chromaArrayType, bool bottom, int64_t bits,
                AvcMbInfo& mb) {
  mb.kind = KindOf(m, s);
  mb.mb_type = m.Skipped() ? (bSlice ? 23 : 5) : m.mb_type;
  mb.flags &= kAvcMbSliceTypeMask;
  if (m.field) mb.flags |= kAvcMbField;
  if (bottom) mb.flags |= kAvcMbBottomOfPair;
  if (m.intra) mb.flags |= kAvcMbIntra;
  if (m.transform8x8) mb.flags |= kAvcMbTransform8x8;
  const uint64_t coded = RecordCodedBlockBits(m, chromaArrayType);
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
  for (int i = 0; i < 4; ++i) {
    const bool sub = inter && s.type.shape == k8x8 && m.kind == MbKind::kInter;
    mb.sub_partition_mode[i] = sub ? s.sub_shape[i] : static_cast<uint8_t>(kSubNone);
    mb.pred_direction[i] = inter ? s.pred[i] : 0;
  }
  // Direct and B_Skip partitions come from the vectors the decoder derived.
  if (!direct) mb.partition_mode = inter ? s.type.shape : 0;
  FillRefIdx(m, mb);
  mb.size_bits = static_cast<int32_t>(bits);
  mb.mv_bits = static_cast<int32_t>(s.mv_bits);
  mb.coefficient_bits = static_cast<int32_t>(s.coefficient_bits);
  mb.intra_pred_bits = static_cast<int32_t>(s.intra_bits);
}

void FillRefIdx(const MbState& m, AvcMbInfo& mb) {
  const bool unknown = m.direct8x8 && m.direct_refs_unknown;
  if (unknown) mb.flags |= kAvcMbRefIdxUnknown;
  else mb.flags &= ~static_cast<uint32_t>(kAvcMbRefIdxUnknown);
  for (int b8 = 0; b8 < 4; ++b8) {
    if (unknown && (m.direct8x8 >> b8 & 1)) continue;  // left as the decoder has it
    const uint8_t* raster = kRasterOf8x8[b8];
    for (int list = 0; list < 2; ++list) {
      // Unrolled: this runs for every partition of every macroblock.
      auto* mv = mb.mv + 16 * list;
      const auto ref = m.ref_idx[list][b8];
      mv[raster[0]].ref_idx = ref;
      mv[raster[1]].ref_idx = ref;
      mv[raster[2]].ref_idx = ref;
      mv[raster[3]].ref_idx = ref;
    }
  }
}

}  // namespace h264walk
