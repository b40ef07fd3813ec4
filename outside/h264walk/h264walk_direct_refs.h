#pragma once
// The reference indices of a macroblock's direct-predicted blocks (B_Skip,
// B_Direct_16x16, the direct 8x8 blocks of B_8x8): spatial direct takes
// them from the neighbours A, B and C (D when C is missing) of the whole
// macroblock; temporal direct from the co-located picture, which the walk of
// one picture does not see, so only the case that needs nothing of it is
// derived: a single list-0 reference, which every index must name.

#include <algorithm>
#include <cstring>

#include "outside/h264walk/h264walk_mb_state.h"
#include "outside/h264walk/h264walk_neighbours.h"

namespace h264walk {

// MinPositive(x, y) of the standard: the smaller of two indices that are not
// negative, else the larger.
inline int MinPositive(int x, int y) { return x >= 0 && y >= 0 ? (x < y ? x : y) : (x > y ? x : y); }

struct DirectRefParams {
  bool spatial = true;      // direct_spatial_mv_pred_flag
  bool mbaff = false;       // MbaffFrameFlag
  int num_ref_idx_l0 = 1;   // num_ref_idx_l0_active_minus1 + 1
};

// The general derivation below, by the locations next to the macroblock
// (MBAFF frames, temporal direct).
void DeriveDirectRefIdxAtLocations(const DirectRefParams& p, const Neighbours& nb, MbState& m);

// Writes ref_idx[0..1] of every block of m.direct8x8, with nb entered at m.
// -1 marks a list the block does not use. Sets m.direct_refs_unknown (and
// leaves list 0 at -1) where the indices cannot be known from this picture.
// Inline for the common case, spatial direct outside MBAFF frames (most
// B_Skip macroblocks): the 8x8 blocks of A, B and C (or D) next to the
// macroblock, whatever its partitioning.
inline void DeriveDirectRefIdx(const DirectRefParams& p, const Neighbours& nb, MbState& m) {
  if (!p.spatial || p.mbaff) {
    DeriveDirectRefIdxAtLocations(p, nb, m);
    return;
  }
  const MbState* c = nb.C();
  const int cBlock = c ? 2 : 3;
  if (!c) c = nb.D();
  // Indices are -1 or not negative: MinPositive of them is their minimum
  // as unsigned bytes, -1 the largest. Missing and intra neighbours read a
  // row of -1s.
  static constexpr int8_t kNoRefs[2][4] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}};
  auto refsOf = [](const MbState* n) { return !n || n->intra ? kNoRefs : n->ref_idx; };
  const int8_t (*refsA)[4] = refsOf(nb.A());
  const int8_t (*refsB)[4] = refsOf(nb.B());
  const int8_t (*refsC)[4] = refsOf(c);
  uint8_t refs[2];
  for (int list = 0; list < 2; ++list)
    refs[list] = std::min({static_cast<uint8_t>(refsA[list][1]), static_cast<uint8_t>(refsB[list][2]),
                           static_cast<uint8_t>(refsC[list][cBlock])});
  if (refs[0] == 0xFF && refs[1] == 0xFF) refs[0] = refs[1] = 0;
  m.direct_refs_unknown = false;
  if (m.direct8x8 == 0xF) {  // B_Skip, B_Direct_16x16
    std::memset(m.ref_idx[0], refs[0], 4);
    std::memset(m.ref_idx[1], refs[1], 4);
    return;
  }
  for (int b8 = 0; b8 < 4; ++b8)
    if (m.direct8x8 >> b8 & 1) {
      m.ref_idx[0][b8] = static_cast<int8_t>(refs[0]);
      m.ref_idx[1][b8] = static_cast<int8_t>(refs[1]);
    }
}

}  // namespace h264walk
