#pragma once
// The reference indices of a macroblock's direct-predicted blocks (B_Skip,
// B_Direct_16x16, the direct 8x8 blocks of B_8x8): spatial direct takes
// them from the neighbours A, B and C (D when C is missing) of the whole
// macroblock; temporal direct from the co-located picture, which the walk of
// one picture does not see, so only the case that needs nothing of it is
// derived: a single list-0 reference, which every index must name.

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

// Writes ref_idx[0..1] of every block of m.direct8x8, with nb entered at m.
// -1 marks a list the block does not use. Sets m.direct_refs_unknown (and
// leaves list 0 at -1) where the indices cannot be known from this picture.
void DeriveDirectRefIdx(const DirectRefParams& p, const Neighbours& nb, MbState& m);

}  // namespace h264walk
