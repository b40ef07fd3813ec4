#include "outside/h264walk/h264walk_cabac.h"

#include <algorithm>

namespace h264walk {
namespace {

// The largest mb_qp_delta code (mapped value) any bit depth allows:
// -(26 + 36 / 2) .. 25 + 36 / 2.
constexpr int kMaxQpDeltaCode = 2 * (26 + 18);
// Exp-Golomb prefixes longer than this are out of every element's range.
constexpr int kMaxExpGolombOrder = 24;

// ctxIdxInc of bins 1.. of the mvd prefix.
constexpr int kMvdBinInc[8] = {3, 4, 5, 6, 6, 6, 6, 6};

bool Is(SliceKind a, SliceKind b) { return a == b; }

}  // namespace

CabacReader::CabacReader(SliceBits& bits, int sliceQp, int cabacInitIdc, SliceKind kind)
    : bits_(bits), engine_(bits) {
  while (!bits_.ByteAligned())
    if (!bits_.ReadBit()) bits_.SetFailed();  // cabac_alignment_one_bit
  const bool intra = kind == SliceKind::kI || kind == SliceKind::kSI;
  InitCabacStates(states_, intra, cabacInitIdc, sliceQp);
  engine_.Start();
}

bool CabacReader::MbFieldDecodingFlag(const MbContext& c) {
  const MbState* a = c.nb->PairA();
  const MbState* b = c.nb->PairB();
  return Decision(70 + (a && a->field) + (b && b->field));
}

uint32_t CabacReader::IntraMbType(const MbContext& c, int ctxIdxOffset, bool intraSlice) {
  int inc = 0;
  if (intraSlice) {
    const MbState* a = c.nb->A();
    const MbState* b = c.nb->B();
    inc = (a && a->kind != MbKind::kINxN) + (b && b->kind != MbKind::kINxN);
  }
  if (!Decision(ctxIdxOffset + inc)) return 0;  // I_NxN
  if (engine_.Terminate()) return 25;           // I_PCM
  // I_16x16: luma cbp, chroma cbp (0, 1 or 2), prediction mode.
  const int s = intraSlice ? 1 : 0;
  uint32_t t = 1 + 12 * Decision(ctxIdxOffset + 1 + 2 * s);
  if (Decision(ctxIdxOffset + 2 + 2 * s)) t += 4 + 4 * Decision(ctxIdxOffset + 2 + 3 * s);
  t += 2 * Decision(ctxIdxOffset + 3 + 3 * s);
  t += Decision(ctxIdxOffset + 3 + 4 * s);
  return t;
}

uint32_t CabacReader::MbType(const MbContext& c) {
  switch (c.slice) {
    case SliceKind::kI:
      return IntraMbType(c, 3, true);
    case SliceKind::kSI: {
      const MbState* a = c.nb->A();
      const MbState* b = c.nb->B();
      const int inc = (a && a->kind != MbKind::kSI) + (b && b->kind != MbKind::kSI);
      if (!Decision(inc)) return 0;  // SI
      return 1 + IntraMbType(c, 3, true);
    }
    case SliceKind::kP:
    case SliceKind::kSP:
      if (!Decision(14)) {
        if (!Decision(15)) return 3 * Decision(16);  // P_L0_16x16, P_8x8
        return 2 - Decision(17);                     // P_L0_L0_8x16, P_L0_L0_16x8
      }
      return 5 + IntraMbType(c, 17, false);
    case SliceKind::kB: {
      const MbState* a = c.nb->A();
      const MbState* b = c.nb->B();
      auto counts = [](const MbState* n) { return n && !n->Skipped() && n->kind != MbKind::kDirect16x16; };
      if (!Decision(27 + counts(a) + counts(b))) return 0;  // B_Direct_16x16
      if (!Decision(27 + 3)) return 1 + Decision(27 + 5);   // B_L0_16x16, B_L1_16x16
      uint32_t bits = Decision(27 + 4) << 3;
      bits |= Decision(27 + 5) << 2;
      bits |= Decision(27 + 5) << 1;
      bits |= Decision(27 + 5);
      if (bits < 8) return bits + 3;  // B_Bi_16x16 .. B_L1_L0_16x8
      if (bits == 13) return 23 + IntraMbType(c, 32, false);
      if (bits == 14) return 11;  // B_L1_L0_8x16
      if (bits == 15) return 22;  // B_8x8
      return ((bits << 1) | Decision(27 + 5)) - 4;  // B_L0_Bi_16x8 .. B_Bi_Bi_8x16
    }
  }
  return 0;
}

uint32_t CabacReader::SubMbType(const MbContext& c) {
  if (!Is(c.slice, SliceKind::kB)) {
    if (Decision(21)) return 0;   // P_L0_8x8
    if (!Decision(22)) return 1;  // P_L0_8x4
    return Decision(23) ? 2 : 3;  // P_L0_4x8, P_L0_4x4
  }
  if (!Decision(36)) return 0;                       // B_Direct_8x8
  if (!Decision(37)) return 1 + Decision(39);        // B_L0_8x8, B_L1_8x8
  uint32_t t = 3;
  if (Decision(38)) {
    if (Decision(39)) return 11 + Decision(39);      // B_L1_4x4, B_Bi_4x4
    t += 4;
  }
  t += 2 * Decision(39);
  t += Decision(39);
  return t;
}

bool CabacReader::TransformSize8x8Flag(const MbContext& c) {
  const MbState* a = c.nb->A();
  const MbState* b = c.nb->B();
  return Decision(399 + (a && a->transform8x8) + (b && b->transform8x8));
}

uint32_t CabacReader::RemIntraPredMode() {
  uint32_t v = Decision(69);
  v |= Decision(69) << 1;
  v |= Decision(69) << 2;
  return v;
}

uint32_t CabacReader::IntraChromaPredMode(const MbContext& c) {
  auto counts = [](const MbState* n) { return n && n->intra && !n->Pcm() && n->intra_chroma_pred_mode != 0; };
  if (!Decision(64 + counts(c.nb->A()) + counts(c.nb->B()))) return 0;
  if (!Decision(64 + 3)) return 1;
  return 2 + Decision(64 + 3);
}

uint32_t CabacReader::RefIdx(const MbContext& c, int list, int blk, int maxIdx) {
  // A neighbour partition counts when it uses the list with an index above
  // 0 (above 1 for a field neighbour of a frame macroblock in MBAFF).
  auto counts = [&](Neighbours::Block n) {
    if (!n.mb || n.mb->Skipped() || n.mb->intra) return 0;
    const int b8 = n.blk >> 2;
    if ((n.mb->direct8x8 >> b8) & 1) return 0;
    const int ref = n.mb->ref_idx[list][b8];
    const int above = (c.mbaff && !c.cur->field && n.mb->field) ? 1 : 0;
    return ref > above ? 1 : 0;
  };
  const int inc = counts(c.nb->Luma4x4A(blk)) + 2 * counts(c.nb->Luma4x4B(blk));
  int v = 0;
  if (Decision(54 + inc)) {
    v = 1;
    if (Decision(54 + 4)) {
      v = 2;
      while (v <= maxIdx && Decision(54 + 5)) ++v;
    }
  }
  if (v > maxIdx) {
    bits_.SetFailed();
    return 0;
  }
  return static_cast<uint32_t>(v);
}

int32_t CabacReader::Mvd(const MbContext& c, int list, int comp, int blk) {
  // Vertical components of neighbours coded the other way (frame / field)
  // are scaled to the current macroblock's lines.
  auto absMvd = [&](Neighbours::Block n) {
    if (!n.mb || n.mb->Skipped() || n.mb->intra || ((n.mb->direct8x8 >> (n.blk >> 2)) & 1)) return 0;
    int v = n.mb->abs_mvd[list][n.blk][comp];
    if (comp == 1 && c.mbaff) {
      if (!c.cur->field && n.mb->field) v *= 2;
      else if (c.cur->field && !n.mb->field) v /= 2;
    }
    return v;
  };
  const int sum = absMvd(c.nb->Luma4x4A(blk)) + absMvd(c.nb->Luma4x4B(blk));
  const int base = comp == 0 ? 40 : 47;
  if (!Decision(base + (sum < 3 ? 0 : sum <= 32 ? 1 : 2))) return 0;
  int32_t value = 1;
  while (value < 9 && Decision(base + kMvdBinInc[value - 1])) ++value;
  if (value == 9) value += static_cast<int32_t>(ExpGolombBypass(3));
  return engine_.Bypass() ? -value : value;
}

uint32_t CabacReader::CodedBlockPattern(const MbContext& c) {
  // A neighbouring 8x8 block counts when it has no coded luma: coded
  // (skip) macroblocks count, missing and I_PCM ones do not.
  auto lumaCounts = [](const MbState* n, int b8) {
    if (!n || n->Pcm()) return 0;
    if (n->Skipped()) return 1;
    return ((n->cbp >> b8) & 1) ? 0 : 1;
  };
  auto locatedCounts = [&](int x, int y) {
    const Location l = c.nb->Luma(x, y);
    return lumaCounts(l.mb, (l.y >> 3) * 2 + (l.x >> 3));
  };
  // The blocks left of 8x8 rows 0 and 1 and above columns 0 and 1: outside
  // MBAFF frames the right column of A and the bottom row of B.
  int left[2], above[2];
  if (!c.mbaff) {
    left[0] = lumaCounts(c.nb->A(), 1);
    left[1] = lumaCounts(c.nb->A(), 3);
    above[0] = lumaCounts(c.nb->B(), 2);
    above[1] = lumaCounts(c.nb->B(), 3);
  } else {
    left[0] = locatedCounts(-1, 0);
    left[1] = locatedCounts(-1, 8);
    above[0] = locatedCounts(0, -1);
    above[1] = locatedCounts(8, -1);
  }
  uint32_t luma = 0;
  for (int b8 = 0; b8 < 4; ++b8) {
    const int a = (b8 & 1) ? !((luma >> (b8 - 1)) & 1) : left[b8 >> 1];
    const int b = (b8 & 2) ? !((luma >> (b8 - 2)) & 1) : above[b8 & 1];
    luma |= static_cast<uint32_t>(Decision(73 + a + 2 * b)) << b8;
  }
  if (c.chroma_array_type != 1 && c.chroma_array_type != 2) return luma;
  auto chromaCounts = [](const MbState* n, int bin) {
    if (!n) return 0;
    if (n->Pcm()) return 1;
    if (n->Skipped()) return 0;
    const int chroma = n->cbp >> 4;
    return bin == 0 ? (chroma != 0 ? 1 : 0) : (chroma == 2 ? 1 : 0);
  };
  const MbState* a = c.nb->A();
  const MbState* b = c.nb->B();
  uint32_t chroma = 0;
  if (Decision(77 + chromaCounts(a, 0) + 2 * chromaCounts(b, 0)))
    chroma = 1 + Decision(77 + 4 + chromaCounts(a, 1) + 2 * chromaCounts(b, 1));
  return luma | chroma << 4;
}

int32_t CabacReader::MbQpDelta(const MbContext& c) {
  const MbState* p = c.prev;
  const bool prevCoded = p && !p->Skipped() && !p->Pcm() && (p->kind == MbKind::kI16x16 || p->cbp != 0) &&
                         p->mb_qp_delta != 0;
  if (!Decision(60 + (prevCoded ? 1 : 0))) return 0;
  int k = 1;
  int ctx = 60 + 2;
  while (Decision(ctx)) {
    ctx = 60 + 3;
    if (++k > kMaxQpDeltaCode) {
      bits_.SetFailed();
      return 0;
    }
  }
  return (k & 1) ? (k + 1) / 2 : -(k / 2);
}

uint32_t CabacReader::ExpGolombBypass(int k) {
  uint32_t value = 0;
  while (engine_.Bypass()) {
    value += 1u << k;
    if (++k > kMaxExpGolombOrder) {
      bits_.SetFailed();
      return 0;
    }
  }
  while (k-- > 0) value += static_cast<uint32_t>(engine_.Bypass()) << k;
  return value;
}

void CabacReader::Pcm(int samples, int bitsPerSample) {
  bits_.SkipLong(engine_.Position() - bits_.Position());  // where the arithmetic code ended
  while (!bits_.ByteAligned()) bits_.ReadBit();  // pcm_alignment_zero_bit
  bits_.SkipLong(static_cast<int64_t>(samples) * bitsPerSample);
  engine_.Start();
}

void CabacReader::CheckSliceEnd() {
  // The arithmetic code ends on a 1 bit in the slice's last byte with data:
  // the rbsp_stop_one_bit. x264 leaves bits of its coder's register after
  // it in that byte, so only the bytes after it must be zero
  // (cabac_zero_words). Ending anywhere else means the walk lost step.
  const int64_t pos = engine_.Position();
  const uint8_t* data = bits_.Data();
  int64_t lastByte = bits_.Size() / 8 - 1;
  while (lastByte >= 0 && data[lastByte] == 0) --lastByte;
  const bool clean = pos >= 1 && ((pos - 1) >> 3) == lastByte && ((data[lastByte] >> (7 - ((pos - 1) & 7))) & 1);
  if (!clean) bits_.SetFailed();
}

}  // namespace h264walk
