#pragma once
// How the partitions of an H.264 macroblock are walked: steps in 4×4
// blocks (columns, rows) by partition mode and, inside an 8×8 block, by
// sub-partition mode. A mode outside the tables walks as its largest shape.

#include <cstdint>

struct AvcBlockStep {
  int columns, rows;
};

constexpr AvcBlockStep AvcPartitionStep(uint8_t mode) {
  switch (mode) {
    case 1: return {4, 2};
    case 2: return {2, 4};
    case 3: return {2, 2};
    default: return {4, 4};
  }
}

constexpr AvcBlockStep AvcSubPartitionStep(uint8_t mode) {
  switch (mode) {
    case 1: return {2, 1};
    case 2: return {1, 2};
    case 3: return {1, 1};
    default: return {2, 2};
  }
}

// Calls visit(row, column) for the top-left 4×4 block of every partition
// and sub-partition of a macroblock with partition mode `mode` and the
// four sub-partition modes `sub` (used only with mode 3).
template <class Visit>
void ForEachAvcPartition(uint8_t mode, const uint8_t (&sub)[4], Visit&& visit) {
  const AvcBlockStep step = AvcPartitionStep(mode);
  for (int r = 0; r < 4; r += step.rows)
    for (int k = 0; k < 4; k += step.columns) {
      if (mode != 3) {
        visit(r, k);
        continue;
      }
      const AvcBlockStep inner = AvcSubPartitionStep(sub[r + k / 2]);
      for (int rr = r; rr < r + 2; rr += inner.rows)
        for (int kk = k; kk < k + 2; kk += inner.columns) visit(rr, kk);
    }
}

// Whether an 8×8 block of direction `direction` predicts from list 0 or 1.
constexpr bool AvcUsesList0(uint8_t direction) { return direction == 1 || direction == 3 || direction == 4; }
constexpr bool AvcUsesList1(uint8_t direction) { return direction == 2 || direction == 3 || direction == 4; }

#include "decoderrecords/avc_records.h"

// Whether the list-`list` vector of 4×4 block (row, column) counts: its
// reference index is not -1 and, when the decoder gave the directions, the
// direction of its 8×8 block uses the list.
inline bool AvcVectorUsed(const avc_records::AvcMbInfo& mb, bool directions, int list, int row, int column) {
  if (mb.mv[16 * list + 4 * row + column].ref_idx == -1) return false;
  if (!directions) return true;
  const uint8_t direction = mb.pred_direction[column / 2 + 2 * (row / 2)];
  return list == 0 ? AvcUsesList0(direction) : AvcUsesList1(direction);
}
