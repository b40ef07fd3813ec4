#pragma once
// macroblock_layer(), mb_pred() and sub_mb_pred() (7.3.5 to 7.3.5.2) over
// any EntropyReader: reads one coded (not skipped) macroblock into its
// MbState and the MbSyntax the record is filled from.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "outside/h264walk/h264walk_entropy.h"
#include "outside/h264walk/h264walk_mb_types.h"
#include "outside/h264walk/h264walk_residual.h"

namespace h264walk {

// What the macroblock layer needs of the slice and its parameter sets.
struct SliceParams {
  SliceKind kind = SliceKind::kI;
  bool mbaff = false;
  bool field_pic = false;
  int chroma_array_type = 1;
  int num_ref_idx_minus1[2] = {};  // num_ref_idx_lX_active_minus1
  bool transform_8x8_mode = false;
  bool direct_8x8_inference = false;
  bool direct_spatial = true;  // direct_spatial_mv_pred_flag
  bool constrained_intra_pred = false;
  int bit_depth_luma = 8, bit_depth_chroma = 8;
  int mb_width_c = 8, mb_height_c = 8;  // 0 without chroma
  int qp_bd_offset_y = 0;
};

// What a macroblock's record takes beyond its MbState.
struct MbSyntax {
  MbTypeInfo type;
  uint8_t sub_shape[4] = {kSubNone, kSubNone, kSubNone, kSubNone};
  uint8_t pred[4] = {};  // per 8x8: kPredL0/L1/Bi/Direct, 0 for intra
  int64_t mv_bits = 0, coefficient_bits = 0, intra_bits = 0;
};

namespace detail {

// Intra4x4PredModeA/B or Intra8x8 (8.3.1.1, 8.3.2.1): the neighbour's mode,
// or -1 when DC prediction is forced.
inline int NeighbourMode(const MbContext& c, const MbState* n, int blk) {
  if (!n) return -1;
  if (!n->intra && c.constrained_intra_pred) return -1;
  // SI macroblocks predict as Intra_4x4 (Table 7-12).
  if (n->kind != MbKind::kINxN && n->kind != MbKind::kSI) return 2;
  return n->intra_pred_mode[blk];
}

template <EntropyReader E>
bool ReadIntraModes(E& e, MbContext& c, bool eight) {
  MbState& m = *c.cur;
  if (!eight) {
    for (int blk = 0; blk < 16; ++blk) {
      const Neighbours::Block a = c.nb->Luma4x4A(blk), b = c.nb->Luma4x4B(blk);
      const int modeA = NeighbourMode(c, a.mb, a.blk);
      const int modeB = NeighbourMode(c, b.mb, b.blk);
      const int pred = (modeA < 0 || modeB < 0) ? 2 : std::min(modeA, modeB);
      int mode = pred;
      if (!e.PrevIntraPredModeFlag()) {
        const int rem = static_cast<int>(e.RemIntraPredMode());
        mode = rem < pred ? rem : rem + 1;
      }
      m.intra_pred_mode[blk] = static_cast<int8_t>(mode);
    }
    return true;
  }
  for (int b8 = 0; b8 < 4; ++b8) {
    const int x = 8 * (b8 % 2), y = 8 * (b8 / 2);
    const Location a = c.nb->Luma(x - 1, y), b = c.nb->Luma(x, y - 1);
    // An I_4x4 neighbour gives the mode of 4x4 block 1 (A) or 2 (B) of its
    // 8x8 block; in MBAFF a frame macroblock's block 2 next to a field pair
    // takes block 3.
    auto mode8 = [&](const Location& l, bool isA) {
      if (!l.mb) return -1;
      const int n8 = 2 * (l.y / 8) + l.x / 8;
      int n = isA ? 1 : 2;
      if (isA && c.mbaff && !m.field && l.mb->field && b8 == 2) n = 3;
      const bool eightN = l.mb->transform8x8;
      return NeighbourMode(c, l.mb, eightN ? 4 * n8 : 4 * n8 + n);
    };
    const int modeA = mode8(a, true), modeB = mode8(b, false);
    const int pred = (modeA < 0 || modeB < 0) ? 2 : std::min(modeA, modeB);
    int mode = pred;
    if (!e.PrevIntraPredModeFlag()) {
      const int rem = static_cast<int>(e.RemIntraPredMode());
      mode = rem < pred ? rem : rem + 1;
    }
    for (int i = 0; i < 4; ++i) m.intra_pred_mode[4 * b8 + i] = static_cast<int8_t>(mode);
  }
  return true;
}

// |mvd| of both components of a (sub-)partition w4 x h4 4x4 blocks large
// whose first block is blk, into each of its blocks. Its blocks are runs of
// luma4x4BlkIdx (an 8x8 block is four in a row).
inline void SetAbsMvd(MbState& m, int list, int blk, int w4, int h4, const int32_t mvd[2]) {
  uint8_t both[2];
  for (int comp = 0; comp < 2; ++comp)
    both[comp] = static_cast<uint8_t>(std::min(mvd[comp] < 0 ? -mvd[comp] : mvd[comp], 255));
  auto put = [&](int first, int count) {
    for (int i = first; i < first + count; ++i) std::memcpy(m.abs_mvd[list][i], both, 2);
  };
  if (w4 == 4 && h4 == 4) {
    put(0, 16);
  } else if (w4 == 4) {
    put(blk, 8);  // 16x8: blocks 0..7 or 8..15
  } else if (h4 == 4) {
    put(blk, 4);  // 8x16: the 8x8 block blk / 4 and the one below it
    put(blk + 8, 4);
  } else if (w4 == 2) {
    put(blk, h4 == 2 ? 4 : 2);  // 8x8, or 8x4 (blk and the block right of it)
  } else {
    put(blk, 1);
    if (h4 == 2) put(blk + 2, 1);  // 4x8: blk and the block below it
  }
}

}  // namespace detail

// Reads macroblock_layer() after mb_type (read by the caller into
// syntax.type and c.cur). qp: QPY of the previous macroblock, updated.
// False on a syntax error.
template <EntropyReader E>
bool ReadMacroblockLayer(E& e, const SliceParams& p, MbContext& c, MbSyntax& syntax, int& qp) {
  MbState& m = *c.cur;
  const MbTypeInfo& t = syntax.type;
  if (m.kind == MbKind::kIPcm) {
    const int chromaSamples = 2 * p.mb_width_c * p.mb_height_c;
    e.Pcm(256 * p.bit_depth_luma + chromaSamples * p.bit_depth_chroma, 1);
    for (auto& comp : m.total_coeff)
      for (uint8_t& n : comp) n = 16;
    m.coded_blocks = ~uint64_t{0} >> 13;  // every block and DC
    m.cbp = 0x2F;
    m.qp = static_cast<uint8_t>(qp + p.qp_bd_offset_y);
    return !e.Failed();
  }
  const bool bSlice = p.kind == SliceKind::kB;
  // A field macroblock of an MBAFF frame addresses twice the references.
  const bool fieldOfFrame = p.mbaff && m.field;
  const int maxRef[2] = {fieldOfFrame ? 2 * p.num_ref_idx_minus1[0] + 1 : p.num_ref_idx_minus1[0],
                         fieldOfFrame ? 2 * p.num_ref_idx_minus1[1] + 1 : p.num_ref_idx_minus1[1]};
  bool noSubBelow8x8 = true;
  const bool inter = !m.intra && m.kind != MbKind::kSI;
  if (inter && t.shape == k8x8 && m.kind == MbKind::kInter) {
    // sub_mb_pred()
    SubMbTypeInfo sub[4];
    for (int i = 0; i < 4; ++i) {
      const uint32_t s = e.SubMbType(c);
      if (!SubMbTypeOf(bSlice, s, sub[i])) return false;
      syntax.sub_shape[i] = sub[i].shape;
      syntax.pred[i] = sub[i].pred;
      if (sub[i].pred == kPredDirect) {
        m.direct8x8 |= static_cast<uint8_t>(1u << i);
        syntax.sub_shape[i] = p.direct_8x8_inference ? kSub8x8 : kSub4x4;
        if (!p.direct_8x8_inference) noSubBelow8x8 = false;
      } else if (sub[i].parts > 1) {
        noSubBelow8x8 = false;
      }
    }
    const int64_t mvStart = e.BitPosition();
    for (int list = 0; list < 2; ++list)
      for (int i = 0; i < 4; ++i) {
        if (sub[i].pred == kPredDirect || !(sub[i].pred & (1 << list))) continue;
        int ref = 0;
        if ((p.num_ref_idx_minus1[list] > 0 || m.field != p.field_pic) && !t.ref0) {
          ref = static_cast<int>(e.RefIdx(c, list, 4 * i, maxRef[list]));
          if (ref > maxRef[list]) return false;
        }
        m.ref_idx[list][i] = static_cast<int8_t>(ref);
      }
    for (int list = 0; list < 2; ++list)
      for (int i = 0; i < 4; ++i) {
        if (sub[i].pred == kPredDirect || !(sub[i].pred & (1 << list))) continue;
        const int w4 = sub[i].shape == kSub8x8 || sub[i].shape == kSub8x4 ? 2 : 1;
        const int h4 = sub[i].shape == kSub8x8 || sub[i].shape == kSub4x8 ? 2 : 1;
        for (int j = 0; j < sub[i].parts; ++j) {
          // The sub-partition's first 4x4 block.
          const int blk = 4 * i + (sub[i].shape == kSub8x4 ? 2 * j : j);
          // The blocks next to blk lie outside the sub-partition: both
          // components are read before its own blocks take them.
          int32_t mvd[2];
          for (int comp = 0; comp < 2; ++comp) mvd[comp] = e.Mvd(c, list, comp, blk);
          if constexpr (E::kCabac) detail::SetAbsMvd(m, list, blk, w4, h4, mvd);
        }
      }
    syntax.mv_bits += e.BitPosition() - mvStart;
  } else {
    if (p.transform_8x8_mode && m.kind == MbKind::kINxN) m.transform8x8 = e.TransformSize8x8Flag(c);
    // mb_pred()
    if (m.intra) {
      const int64_t start = e.BitPosition();
      if (m.kind == MbKind::kINxN || m.kind == MbKind::kSI) detail::ReadIntraModes(e, c, m.transform8x8);
      if (p.chroma_array_type == 1 || p.chroma_array_type == 2) {
        const uint32_t mode = e.IntraChromaPredMode(c);
        if (mode > 3) return false;
        m.intra_chroma_pred_mode = static_cast<uint8_t>(mode);
      }
      syntax.intra_bits += e.BitPosition() - start;
    } else if (m.kind == MbKind::kInter) {
      const int parts = t.shape == k16x16 ? 1 : 2;
      // Each partition's 8x8 blocks and first 4x4 block.
      auto blocksOf = [&](int part) -> uint8_t {
        if (t.shape == k16x16) return 0xF;
        if (t.shape == k16x8) return part ? 0xC : 0x3;
        return part ? 0xA : 0x5;
      };
      auto firstBlk = [&](int part) { return part == 0 ? 0 : t.shape == k16x8 ? 8 : 4; };
      const int64_t mvStart = e.BitPosition();
      for (int list = 0; list < 2; ++list)
        for (int part = 0; part < parts; ++part) {
          if (!(t.pred[part] & (1 << list))) continue;
          int ref = 0;
          if (p.num_ref_idx_minus1[list] > 0 || m.field != p.field_pic) {
            ref = static_cast<int>(e.RefIdx(c, list, firstBlk(part), maxRef[list]));
            if (ref > maxRef[list]) return false;
          }
          for (int b8 = 0; b8 < 4; ++b8)
            if (blocksOf(part) & (1 << b8)) m.ref_idx[list][b8] = static_cast<int8_t>(ref);
        }
      for (int list = 0; list < 2; ++list)
        for (int part = 0; part < parts; ++part) {
          if (!(t.pred[part] & (1 << list))) continue;
          const int w4 = t.shape == k8x16 ? 2 : 4, h4 = t.shape == k16x8 ? 2 : 4;
          int32_t mvd[2];
          for (int comp = 0; comp < 2; ++comp) mvd[comp] = e.Mvd(c, list, comp, firstBlk(part));
          if constexpr (E::kCabac) detail::SetAbsMvd(m, list, firstBlk(part), w4, h4, mvd);
        }
      syntax.mv_bits += e.BitPosition() - mvStart;
      for (int b8 = 0; b8 < 4; ++b8)
        for (int part = 0; part < parts; ++part)
          if (blocksOf(part) & (1 << b8)) syntax.pred[b8] = t.pred[part];
    }
  }
  if (m.kind == MbKind::kI16x16) {
    m.cbp = static_cast<uint8_t>(t.i16_cbp_luma | t.i16_cbp_chroma << 4);
  } else {
    const uint32_t cbp = e.CodedBlockPattern(c);
    m.cbp = static_cast<uint8_t>(cbp);
    if ((cbp & 15) && p.transform_8x8_mode && inter && noSubBelow8x8 &&
        (m.kind != MbKind::kDirect16x16 || p.direct_8x8_inference))
      m.transform8x8 = e.TransformSize8x8Flag(c);
  }
  if ((m.cbp & 15) || (m.cbp >> 4) || m.kind == MbKind::kI16x16) {
    const int32_t delta = e.MbQpDelta(c);
    const int half = p.qp_bd_offset_y / 2;
    if (delta < -(26 + half) || delta > 25 + half) return false;
    m.mb_qp_delta = static_cast<int8_t>(delta);
    qp = ((qp + delta + 52 + 2 * p.qp_bd_offset_y) % (52 + p.qp_bd_offset_y)) - p.qp_bd_offset_y;
    const int64_t start = e.BitPosition();
    if (!ReadResidual(e, p.chroma_array_type, c)) return false;
    syntax.coefficient_bits += e.BitPosition() - start;
  }
  m.qp = static_cast<uint8_t>(qp + p.qp_bd_offset_y);
  return !e.Failed();
}

}  // namespace h264walk
