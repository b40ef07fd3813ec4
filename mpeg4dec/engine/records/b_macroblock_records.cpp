/*
 * Gives a B macroblock its type code and fills its vector words from that code, so
 * BMacroblockTypeCode comes first and its result selects the branch in FillBMacroblockVectors.
 */
#include "mpeg4dec/engine/records/macroblock_records.h"

namespace mpeg4dec {

// The skip flag wins over the type, and fourMv matters for direct mode alone.
int32_t BMacroblockTypeCode(int32_t bType, bool fourMv, bool skipped) {
  if (skipped) return MB_SKIP;
  switch (bType) {
    case 0: return fourMv ? MB_DIRECT_4MV : MB_DIRECT;
    case 1: return MB_INTERPOLATE;
    case 2: return MB_BACKWARD;
    default: return MB_FORWARD;
  }
}

void FillBMacroblockVectors(MacroblockInfo& info, int32_t type, const MbVectorSet& forward,
                            const MbVectorSet& backward) {
  if (type == MB_DIRECT_4MV) {
    // Entry 0 is the macroblock vector, so block b reads entry b + 1.
    for (size_t b = 0; b < 4; ++b) {
      info.forward[b] = {forward[b + 1].x, forward[b + 1].y};
      info.backward[b] = {backward[b + 1].x, backward[b + 1].y};
    }
    return;
  }
  // Any other type: at most one vector per direction, entry 0 of the set.
  const bool usesForward = type == MB_FORWARD || type == MB_INTERPOLATE || type == MB_DIRECT;
  const bool usesBackward = type == MB_BACKWARD || type == MB_INTERPOLATE || type == MB_DIRECT;
  const MacroblockVector none{0, 0};
  info.forward[0] = usesForward ? MacroblockVector{forward[0].x, forward[0].y} : none;
  info.backward[0] = usesBackward ? MacroblockVector{backward[0].x, backward[0].y} : none;
  // Clears the other blocks so that no vectors of an earlier macroblock stay in the record.
  for (size_t b = 1; b < 4; ++b) info.forward[b] = info.backward[b] = none;
}

}  // namespace mpeg4dec
