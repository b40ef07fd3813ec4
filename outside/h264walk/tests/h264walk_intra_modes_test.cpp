// The intra 4x4 and 8x8 prediction modes the walker records are the derived
// modes (8.3.1.1, 8.3.2.1), not the coded prev/rem syntax: each case codes
// the modes of one macroblock next to neighbours of every kind and checks
// the modes against the ones worked out by hand from the standard.

#include <gtest/gtest.h>

#include <vector>

#include "outside/h264walk/h264walk_bits.h"
#include "outside/h264walk/h264walk_cabac.h"
#include "outside/h264walk/h264walk_macroblock.h"
#include "outside/h264walk/tests/cabac_syntax_writer.h"
#include "outside/h264walk/tests/cabac_test_encoder.h"

namespace h264walk_test {
namespace {

using namespace h264walk;

constexpr int kQp = 26;
constexpr int kPrevFlagCtx = 68;

// One coded mode: prev_intra_pred_mode_flag, or rem_intra_pred_mode.
struct Coded {
  bool prev;
  int rem;
};
constexpr Coded kPrev{true, 0};
Coded Rem(int rem) { return {false, rem}; }

// A neighbour macroblock.
struct Neighbour {
  bool available = true;
  MbKind kind = MbKind::kINxN;
  bool transform8x8 = false;
  int8_t modes[16] = {};  // by luma4x4BlkIdx (an 8x8 block's mode in its four)
};

Neighbour Uniform(MbKind kind, int mode) {
  Neighbour n;
  n.kind = kind;
  for (int8_t& m : n.modes) m = static_cast<int8_t>(mode);
  return n;
}

struct Case {
  const char* name;
  Neighbour a, b;  // left and above
  bool constrained;
  bool eight;               // the current macroblock codes 8x8 modes
  std::vector<Coded> coded; // the first blocks' codes; the rest prev flags
  std::vector<int> expected;  // modes of the first blocks (luma4x4BlkIdx, or 8x8 index)
};

// Codes the case in a CABAC slice and reads it back with neighbours set.
std::vector<int> Derive(const Case& c) {
  // 2x2 macroblocks: 3 is read, 2 is left of it (A), 1 above it (B).
  std::vector<MbState> mbs(4);
  auto place = [](MbState& m, const Neighbour& n) {
    m.slice = n.available ? 0 : -1;
    m.kind = n.kind;
    m.intra = n.kind != MbKind::kInter && n.kind != MbKind::kSkip && n.kind != MbKind::kDirect16x16;
    m.transform8x8 = n.transform8x8;
    for (int i = 0; i < 16; ++i) m.intra_pred_mode[i] = n.modes[i];
  };
  place(mbs[2], c.a);
  place(mbs[1], c.b);
  mbs[0].slice = -1;
  MbState& cur = mbs[3];
  cur.slice = 0;
  cur.kind = MbKind::kINxN;
  cur.intra = true;
  cur.transform8x8 = c.eight;
  Neighbours nb;
  nb.Bind(mbs.data(), 2, false, 8, 8);
  nb.Enter(3, 0);
  MbContext ctx;
  ctx.slice = SliceKind::kI;
  ctx.constrained_intra_pred = c.constrained;
  ctx.cur = &cur;
  ctx.nb = &nb;

  CabacTestEncoder enc(true, 0, kQp);
  CabacSyntaxWriter w(enc);
  const size_t blocks = c.eight ? 4 : 16;
  for (size_t i = 0; i < blocks; ++i) {
    const Coded code = i < c.coded.size() ? c.coded[i] : kPrev;
    enc.Decision(kPrevFlagCtx, code.prev);
    if (!code.prev) w.RemIntraPredMode(code.rem);
  }
  const std::vector<uint8_t> data = enc.Finish();
  SliceBits bits(data.data(), data.size());
  CabacReader reader(bits, kQp, 0, SliceKind::kI);
  EXPECT_TRUE(detail::ReadIntraModes(reader, ctx, c.eight));
  EXPECT_FALSE(reader.Failed());
  std::vector<int> modes;
  for (size_t i = 0; i < c.expected.size(); ++i)
    modes.push_back(cur.intra_pred_mode[c.eight ? 4 * i : i]);
  return modes;
}

TEST(IntraPredModes, AreDerivedFromTheNeighboursAndTheCodedRemainder) {
  // A 4x4 neighbour with the modes of its right column (blocks 5, 7, 13,
  // 15) and bottom row (10, 11, 14, 15) told apart from the rest.
  Neighbour left = Uniform(MbKind::kINxN, 7);
  left.modes[5] = 3, left.modes[7] = 1, left.modes[13] = 4;
  Neighbour above = Uniform(MbKind::kINxN, 8);
  above.modes[10] = 6, above.modes[11] = 5, above.modes[14] = 0;
  Neighbour unavailable = Uniform(MbKind::kINxN, 0);
  unavailable.available = false;
  Neighbour eightLeft = Uniform(MbKind::kINxN, 7);  // 8x8 modes 7, 3, 7, 1
  eightLeft.transform8x8 = true;
  for (int i = 4; i < 8; ++i) eightLeft.modes[i] = 3;
  for (int i = 12; i < 16; ++i) eightLeft.modes[i] = 1;

  const Case cases[] = {
      // Block 0 takes min(A's block 5, B's block 10); block 1 its left
      // block 0 and B's block 11; block 2 A's block 7 and its block 0.
      {"4x4 neighbours", left, above, false, false, {kPrev, kPrev, kPrev}, {3, 3, 1}},
      // A remainder below the prediction is the mode, from it up one more.
      {"remainders", left, above, false, false, {Rem(2), Rem(3), Rem(0)}, {2, 4, 0}},
      {"no left neighbour: DC", unavailable, above, false, false, {kPrev, kPrev, kPrev}, {2, 2, 2}},
      {"remainder against DC", unavailable, above, false, false, {Rem(1), Rem(2)}, {1, 3}},
      // Not I_NxN: DC (2) as the neighbour's mode, the smaller one wins.
      {"inter left", Uniform(MbKind::kInter, 0), Uniform(MbKind::kINxN, 0), false, false, {kPrev}, {0}},
      {"I_16x16 left", Uniform(MbKind::kI16x16, 0), Uniform(MbKind::kINxN, 1), false, false, {kPrev}, {1}},
      {"I_PCM above", Uniform(MbKind::kINxN, 5), Uniform(MbKind::kIPcm, 0), false, false, {kPrev}, {2}},
      // Constrained intra prediction: an inter neighbour forces DC.
      {"constrained, inter left", Uniform(MbKind::kInter, 0), Uniform(MbKind::kINxN, 0), true, false, {kPrev}, {2}},
      // An 8x8 neighbour's mode stands in each of its 4x4 blocks: blocks 0
      // to 7 predict from its 8x8 block 1, block 8 from its block 3.
      {"8x8 left of 4x4", eightLeft, Uniform(MbKind::kINxN, 8), false, false, {}, {3, 3, 3, 3, 3, 3, 3, 3, 1}},
      // 8x8 current: a 4x4 neighbour gives block 1 (A) or 2 (B) of its
      // 8x8 block: block 0 A's 5 and B's 10, block 1 B's 14, block 2 A's 13.
      {"8x8 next to 4x4", left, above, false, true, {kPrev, kPrev, kPrev}, {3, 0, 3}},
      {"8x8 remainders", left, above, false, true, {Rem(3), kPrev, Rem(7)}, {4, 0, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Derive(c), c.expected);
  }
}

}  // namespace
}  // namespace h264walk_test
