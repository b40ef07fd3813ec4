#include "outside/h264walk/h264walk_direct_refs.h"

namespace h264walk {

namespace {

// refIdxLXN of the neighbour covering a location: -1 when it is missing,
// intra or does not use the list; in MBAFF scaled to the current
// macroblock's lines (a frame neighbour's index names two fields, a field
// neighbour's index pairs with its opposite field in one frame).
int NeighbourRef(const Location& l, int list, bool mbaff, bool currentField) {
  if (!l.mb || l.mb->intra) return -1;
  int ref = l.mb->ref_idx[list][2 * (l.y / 8) + l.x / 8];
  // A negative index stays negative: -1 / 2 would truncate to a valid 0.
  if (ref < 0 || !mbaff) return ref;
  if (currentField && !l.mb->field) ref *= 2;
  else if (!currentField && l.mb->field) ref >>= 1;
  return ref;
}

}  // namespace

void DeriveDirectRefIdxAtLocations(const DirectRefParams& p, const Neighbours& nb, MbState& m) {
  int refs[2] = {0, 0};
  m.direct_refs_unknown = false;
  if (p.spatial) {
    // The neighbours of the whole macroblock, whatever its partitioning.
    const Location a = nb.Luma(-1, 0);
    const Location b = nb.Luma(0, -1);
    Location c = nb.Luma(16, -1);
    if (!c.mb) c = nb.Luma(-1, -1);
    for (int list = 0; list < 2; ++list)
      refs[list] = MinPositive(NeighbourRef(a, list, p.mbaff, m.field),
                               MinPositive(NeighbourRef(b, list, p.mbaff, m.field),
                                           NeighbourRef(c, list, p.mbaff, m.field)));
    if (refs[0] < 0 && refs[1] < 0) refs[0] = refs[1] = 0;
  } else if (p.num_ref_idx_l0 != 1) {
    // Temporal: list 0's index is the co-located block's reference mapped
    // into this slice's list; with one entry (one frame, or in MBAFF its
    // field of the same parity at index 0) it can only be 0.
    refs[0] = -1;
    m.direct_refs_unknown = true;
  }
  for (int b8 = 0; b8 < 4; ++b8)
    if (m.direct8x8 >> b8 & 1) {
      m.ref_idx[0][b8] = static_cast<int8_t>(refs[0]);
      m.ref_idx[1][b8] = static_cast<int8_t>(refs[1]);
    }
}

}  // namespace h264walk
