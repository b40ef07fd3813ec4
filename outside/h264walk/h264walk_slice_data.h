#pragma once
// slice_data() (7.3.4) over any EntropyReader: macroblock addresses, skip
// runs or flags, MBAFF pairs with the inference of mb_field_decoding_flag,
// and each macroblock handed to its record once read.

#include <concepts>
#include <cstdint>

#include "outside/h264walk/h264walk_direct_refs.h"
#include "outside/h264walk/h264walk_entropy.h"
#include "outside/h264walk/h264walk_macroblock.h"

namespace h264walk {

// Receives every macroblock of the slice as it is finished.
struct MbSink {
  virtual ~MbSink() = default;
  // addr: CurrMbAddr; bits: its size (a skipped macroblock's skip run or
  // flag counts with the next coded macroblock).
  virtual void Macroblock(int addr, const MbState& state, const MbSyntax& syntax, int64_t bits) = 0;
  // A skipped macroblock (P_Skip or B_Skip), whose syntax is implied.
  virtual void Skipped(int addr, const MbState& state, bool bSlice) {
    MbSyntax syntax;
    syntax.type.shape = k16x16;
    for (uint8_t& pred : syntax.pred) pred = bSlice ? kPredDirect : kPredL0;
    Macroblock(addr, state, syntax, 0);
  }
  // In MBAFF the top macroblock of a pair learns its field flag from the
  // bottom one when it was skipped (and with it, in a B slice, the
  // reference indices of its direct blocks, given again in state).
  virtual void FieldFlagChanged(int addr, const MbState& state) = 0;
};

// Walks the slice from firstAddr; states: the picture's macroblock states;
// total: PicSizeInMbs. qp: SliceQPY. False on a syntax error or a
// macroblock address past the picture. The sink's own type is kept so
// that a final one's calls are direct.
template <EntropyReader E, std::derived_from<MbSink> Sink>
bool ReadSliceData(E& e, const SliceParams& p, MbState* states, int total, int firstAddr, int sliceNumber,
                   int qp, Neighbours& nb, Sink& sink) {
  MbContext c;
  c.slice = p.kind;
  c.mbaff = p.mbaff;
  c.chroma_array_type = p.chroma_array_type;
  c.constrained_intra_pred = p.constrained_intra_pred;
  c.nb = &nb;
  const bool intraSlice = p.kind == SliceKind::kI || p.kind == SliceKind::kSI;
  const bool bSlice = p.kind == SliceKind::kB;
  DirectRefParams direct;
  direct.spatial = p.direct_spatial;
  direct.mbaff = p.mbaff;
  direct.num_ref_idx_l0 = p.num_ref_idx_minus1[0] + 1;
  int addr = firstAddr;
  bool prevSkipped = false;
  int64_t last = e.BitPosition();
  uint32_t skipRun = 0;
  bool skipRunRead = false;

  // The field flag a pair takes when neither macroblock codes it (7.4.4).
  auto inferredField = [&](int a) {
    nb.Enter(a, sliceNumber);
    if (nb.PairA()) return nb.PairA()->field;
    if (nb.PairB()) return nb.PairB()->field;
    return p.field_pic;
  };
  // A macroblock's state before it is read, copied whole into its entry
  // (a fixed-size copy, no clearing loop with branches of its own).
  MbState fresh;
  fresh.slice = sliceNumber;
  for (int8_t& mode : fresh.intra_pred_mode) mode = 2;
  auto begin = [&](int a) -> MbState& {
    MbState& m = states[a];
    const bool field = p.mbaff ? (a % 2 == 1 ? states[a - 1].field : m.field) : p.field_pic;
    m = fresh;
    m.field = field;
    m.qp = static_cast<uint8_t>(qp + p.qp_bd_offset_y);
    return m;
  };
  // begun: the macroblock's state was begun already (CABAC, for its
  // mb_skip_flag), with the same field flag.
  auto skip = [&](int a, bool begun) {
    MbState& m = begun ? states[a] : begin(a);
    if (!begun && p.mbaff && a % 2 == 0) m.field = inferredField(a);
    m.kind = MbKind::kSkip;
    m.mb_type = bSlice ? 23 : 5;
    if (bSlice) {
      m.direct8x8 = 0xF;
      if (!begun) nb.Enter(a, sliceNumber);  // a begun macroblock was entered for its skip flag
      DeriveDirectRefIdx(direct, nb, m);
    } else {
      m.ref_idx[0][0] = m.ref_idx[0][1] = m.ref_idx[0][2] = m.ref_idx[0][3] = 0;
    }
    c.prev = &m;
    sink.Skipped(a, m, bSlice);
  };

  for (;;) {
    if (addr >= total) return false;
    bool coded = true;
    if (!intraSlice) {
      if constexpr (!E::kCabac) {
        if (!skipRunRead) {
          skipRun = e.MbSkipRun();
          if (e.Failed() || skipRun > static_cast<uint32_t>(total - addr)) return false;
          skipRunRead = true;
          prevSkipped = skipRun > 0;
        }
        if (skipRun > 0) {
          --skipRun;
          skip(addr, false);
          ++addr;
          if (skipRun == 0 && !e.MoreData()) return !e.Failed();
          continue;
        }
        skipRunRead = false;
      } else {
        MbState& m = begin(addr);
        if (p.mbaff && addr % 2 == 0) m.field = inferredField(addr);
        nb.Enter(addr, sliceNumber);
        c.cur = &m;
        coded = !e.MbSkipFlag(c);
        if (!coded) {
          skip(addr, true);
          if (p.mbaff && addr % 2 == 0) {
            prevSkipped = true;
            ++addr;
            continue;
          }
          prevSkipped = true;
          if (!e.MoreData()) return !e.Failed();
          ++addr;
          continue;
        }
      }
    }
    // A coded macroblock (begun already when its skip flag was read).
    MbState& m = E::kCabac && !intraSlice ? states[addr] : begin(addr);
    if (p.mbaff && addr % 2 == 0 && !(E::kCabac && !intraSlice)) m.field = inferredField(addr);
    c.cur = &m;
    if (p.mbaff && (addr % 2 == 0 || prevSkipped)) {
      nb.Enter(addr, sliceNumber);
      m.field = e.MbFieldDecodingFlag(c);
      if (addr % 2 == 1 && states[addr - 1].field != m.field) {
        MbState& top = states[addr - 1];
        top.field = m.field;
        // Its neighbours, and how their indices scale, follow the flag.
        if (top.direct8x8) {
          nb.Enter(addr - 1, sliceNumber);
          DeriveDirectRefIdx(direct, nb, top);
        }
        sink.FieldFlagChanged(addr - 1, top);
      }
    }
    // Entered already for the skip flag, unless an MBAFF field flag read
    // since may have moved the neighbours.
    if (p.mbaff || !E::kCabac || intraSlice) nb.Enter(addr, sliceNumber);
    MbSyntax syntax;
    const uint32_t mbType = e.MbType(c);
    if (e.Failed() || !MbTypeOf(p.kind, mbType, syntax.type)) return false;
    m.mb_type = static_cast<uint8_t>(mbType);
    m.kind = syntax.type.kind;
    m.intra = m.kind == MbKind::kINxN || m.kind == MbKind::kI16x16 || m.kind == MbKind::kIPcm || m.kind == MbKind::kSI;
    if (!m.intra) {
      m.ref_idx[0][0] = m.ref_idx[0][1] = m.ref_idx[0][2] = m.ref_idx[0][3] = -1;
      m.ref_idx[1][0] = m.ref_idx[1][1] = m.ref_idx[1][2] = m.ref_idx[1][3] = -1;
    }
    if (m.kind == MbKind::kDirect16x16) {
      m.direct8x8 = 0xF;
      for (uint8_t& d : syntax.pred) d = kPredDirect;
    }
    if (!ReadMacroblockLayer(e, p, c, syntax, qp)) return false;
    if (m.direct8x8) DeriveDirectRefIdx(direct, nb, m);
    const int64_t now = e.BitPosition();
    sink.Macroblock(addr, m, syntax, now - last);
    last = now;
    c.prev = &m;
    prevSkipped = false;
    if constexpr (!E::kCabac) {
      if (!e.MoreData()) return !e.Failed();
    } else {
      if (!(p.mbaff && addr % 2 == 0) && !e.MoreData()) return !e.Failed();
    }
    ++addr;
  }
}

}  // namespace h264walk
