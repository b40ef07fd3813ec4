// Reference indices of direct-predicted macroblocks: spatial direct from the
// neighbours A, B and C (D in C's place when C is missing), MinPositive over
// them, 0 for both lists when neither list has one, MBAFF neighbours scaled
// to the current macroblock's lines; temporal direct known only with one
// list-0 reference.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "outside/h264walk/h264walk_direct_refs.h"
#include "tests/support/test_seed.h"

namespace {

using namespace h264walk;

constexpr int kIntra = -9;  // a neighbour coded intra
constexpr int kNone = -8;   // a neighbour of another slice

// Sets a neighbour's indices in both lists (all its 8x8 blocks alike).
void SetNeighbour(MbState& m, int ref0, int ref1) {
  if (ref0 == kNone) return;  // stays in slice -1
  m.slice = 0;
  m.intra = ref0 == kIntra;
  m.kind = m.intra ? MbKind::kI16x16 : MbKind::kInter;
  for (int b8 = 0; b8 < 4; ++b8) {
    m.ref_idx[0][b8] = static_cast<int8_t>(m.intra ? -1 : ref0);
    m.ref_idx[1][b8] = static_cast<int8_t>(m.intra ? -1 : ref1);
  }
}

// A frame three macroblocks wide and two high; the current one at address
// 4 has A = 3, B = 1, C = 2, D = 0 (or, at address 5, C outside the
// picture).
struct FrameCase {
  const char* what;
  int a[2], b[2], c[2], d[2];
  bool cAtEdge;
  int expected[2];
};

TEST(SpatialDirectRefIdx, MinPositiveOverNeighboursOfTheWholeMacroblock) {
  const FrameCase cases[] = {
      {"smallest non-negative index per list", {2, -1}, {1, 3}, {3, 0}, {0, 0}, false, {1, 0}},
      {"a list no neighbour uses stays unused", {2, -1}, {1, -1}, {0, -1}, {0, 0}, false, {0, -1}},
      {"intra neighbours give neither list", {kIntra, 0}, {kIntra, 0}, {kIntra, 0}, {0, 0}, false, {0, 0}},
      {"no neighbour in the slice: both lists at 0", {kNone, 0}, {kNone, 0}, {kNone, 0}, {kNone, 0}, false, {0, 0}},
      {"C of another slice: D takes its place", {3, 3}, {2, 2}, {kNone, 0}, {1, 1}, false, {1, 1}},
      {"C available: D is not looked at", {3, 3}, {2, 2}, {2, 2}, {0, 0}, false, {2, 2}},
      {"C outside the picture: D takes its place", {3, 3}, {2, 2}, {0, 0}, {1, 1}, true, {1, 1}},
  };
  for (const FrameCase& k : cases) {
    std::vector<MbState> mbs(6);
    const int cur = k.cAtEdge ? 5 : 4;
    SetNeighbour(mbs[cur - 1], k.a[0], k.a[1]);
    SetNeighbour(mbs[cur - 3], k.b[0], k.b[1]);
    if (!k.cAtEdge) SetNeighbour(mbs[cur - 2], k.c[0], k.c[1]);
    SetNeighbour(mbs[cur - 4], k.d[0], k.d[1]);
    MbState& m = mbs[static_cast<size_t>(cur)];
    m.slice = 0;
    m.kind = MbKind::kSkip;
    m.direct8x8 = 0xF;
    Neighbours nb;
    nb.Bind(mbs.data(), 3, false, 8, 8);
    nb.Enter(cur, 0);
    DeriveDirectRefIdx(DirectRefParams{}, nb, m);
    for (int list = 0; list < 2; ++list)
      for (int b8 = 0; b8 < 4; ++b8) EXPECT_EQ(m.ref_idx[list][b8], k.expected[list]) << k.what << " list " << list;
    EXPECT_FALSE(m.direct_refs_unknown) << k.what;
  }
}

TEST(SpatialDirectRefIdx, OnlyTheDirectBlocksOfB8x8TakeTheDerivedIndices) {
  std::vector<MbState> mbs(6);
  for (int addr : {0, 1, 2, 3}) SetNeighbour(mbs[static_cast<size_t>(addr)], 1, -1);
  MbState& m = mbs[4];
  m.slice = 0;
  m.kind = MbKind::kInter;
  m.direct8x8 = 0x9;  // blocks 0 and 3
  m.ref_idx[0][1] = m.ref_idx[0][2] = 4;
  m.ref_idx[1][1] = m.ref_idx[1][2] = 2;
  Neighbours nb;
  nb.Bind(mbs.data(), 3, false, 8, 8);
  nb.Enter(4, 0);
  DeriveDirectRefIdx(DirectRefParams{}, nb, m);
  const int expected[2][4] = {{1, 4, 4, 1}, {-1, 2, 2, -1}};
  for (int list = 0; list < 2; ++list)
    for (int b8 = 0; b8 < 4; ++b8) EXPECT_EQ(m.ref_idx[list][b8], expected[list][b8]) << list << " " << b8;
}

// An MBAFF frame two pairs wide and two high; the current pair is 3 (top
// macroblock 6): A is pair 2, B pair 1, D pair 0, C outside the picture.
struct MbaffCase {
  const char* what;
  bool currentField, neighbourField;
  int ref;  // every neighbour's index in list 0 (list 1 unused)
  int expected;
};

// The inline frame path against the derivation by locations: random
// neighbours (missing, of another slice, intra, each 8x8 block with its own
// index or -1 per list) around every macroblock of a small frame, and
// every set of direct blocks.
TEST(SpatialDirectRefIdx, FramePathAgreesWithTheDerivationByLocations) {
  std::mt19937_64 rng(test_support::Seed());
  constexpr int kWidth = 3, kHeight = 3;
  for (int i = 0; i < 20000; ++i) {
    std::vector<MbState> mbs(kWidth * kHeight);
    const int cur = static_cast<int>(rng() % mbs.size());
    for (int addr = 0; addr < cur; ++addr) {
      MbState& n = mbs[static_cast<size_t>(addr)];
      n.slice = rng() % 5 == 0 ? 1 : 0;
      n.intra = rng() % 5 == 0;
      for (auto& list : n.ref_idx)
        for (int8_t& ref : list) ref = static_cast<int8_t>(rng() % 3 == 0 ? -1 : static_cast<int>(rng() % 64));
    }
    MbState& m = mbs[static_cast<size_t>(cur)];
    m.slice = 0;
    m.direct8x8 = static_cast<uint8_t>(1 + rng() % 15);
    for (auto& list : m.ref_idx)
      for (int8_t& ref : list) ref = static_cast<int8_t>(static_cast<int>(rng() % 65) - 1);
    m.direct_refs_unknown = rng() & 1;
    MbState general = m;
    Neighbours nb;
    nb.Bind(mbs.data(), kWidth, false, 8, 8);
    nb.Enter(cur, 0);
    DeriveDirectRefIdx(DirectRefParams{}, nb, m);
    DeriveDirectRefIdxAtLocations(DirectRefParams{}, nb, general);
    ASSERT_EQ(std::memcmp(m.ref_idx, general.ref_idx, sizeof m.ref_idx), 0) << "case " << i << " at " << cur;
    ASSERT_EQ(m.direct_refs_unknown, general.direct_refs_unknown) << "case " << i;
  }
}

TEST(SpatialDirectRefIdx, MbaffNeighboursAreScaledToTheCurrentMacroblock) {
  const MbaffCase cases[] = {
      {"frame neighbours of a field macroblock: twice the index", true, false, 1, 2},
      {"field neighbours of a frame macroblock: half the index", false, true, 3, 1},
      {"field neighbours of a frame macroblock: 1 becomes 0", false, true, 1, 0},
      {"same coding: unchanged", true, true, 3, 3},
      {"same coding, frames: unchanged", false, false, 2, 2},
  };
  for (const MbaffCase& k : cases) {
    std::vector<MbState> mbs(8);
    for (int addr = 0; addr < 6; ++addr) {
      SetNeighbour(mbs[static_cast<size_t>(addr)], k.ref, -1);
      mbs[static_cast<size_t>(addr)].field = k.neighbourField;
    }
    MbState& m = mbs[6];
    m.slice = 0;
    m.field = k.currentField;
    m.kind = MbKind::kSkip;
    m.direct8x8 = 0xF;
    Neighbours nb;
    nb.Bind(mbs.data(), 2, true, 8, 8);
    nb.Enter(6, 0);
    DirectRefParams p;
    p.mbaff = true;
    DeriveDirectRefIdx(p, nb, m);
    EXPECT_EQ(m.ref_idx[0][0], k.expected) << k.what;
    // A list unused by every neighbour stays unused, scaled or not.
    EXPECT_EQ(m.ref_idx[1][0], -1) << k.what;
  }
}

TEST(TemporalDirectRefIdx, KnownWithOneListZeroReferenceOnly) {
  for (const int refs : {1, 2, 4}) {
    std::vector<MbState> mbs(1);
    MbState& m = mbs[0];
    m.slice = 0;
    m.kind = MbKind::kDirect16x16;
    m.direct8x8 = 0xF;
    Neighbours nb;
    nb.Bind(mbs.data(), 1, false, 8, 8);
    nb.Enter(0, 0);
    DirectRefParams p;
    p.spatial = false;
    p.num_ref_idx_l0 = refs;
    DeriveDirectRefIdx(p, nb, m);
    EXPECT_EQ(m.direct_refs_unknown, refs != 1) << refs;
    EXPECT_EQ(m.ref_idx[1][0], 0) << refs;
    if (refs == 1) {
      EXPECT_EQ(m.ref_idx[0][3], 0);
    }
  }
}

TEST(MinPositive, SmallerOfNonNegativesElseTheLarger) {
  EXPECT_EQ(MinPositive(2, 1), 1);
  EXPECT_EQ(MinPositive(-1, 3), 3);
  EXPECT_EQ(MinPositive(0, -1), 0);
  EXPECT_EQ(MinPositive(-1, -1), -1);
}

}  // namespace
