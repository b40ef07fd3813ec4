#include "mpeg4dec/engine/records/macroblock_records.h"

namespace mpeg4dec {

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
  for (MacroblockVector& v : info.forward) v = {0, 0};
  for (MacroblockVector& v : info.backward) v = {0, 0};
  const bool usesForward = type == MB_FORWARD || type == MB_INTERPOLATE || type == MB_DIRECT || type == MB_DIRECT_4MV;
  const bool usesBackward = type == MB_BACKWARD || type == MB_INTERPOLATE || type == MB_DIRECT || type == MB_DIRECT_4MV;
  const int blocks = type == MB_DIRECT_4MV ? 4 : 1;
  for (int b = 0; b < blocks; ++b) {
    const size_t entry = blocks == 4 ? static_cast<size_t>(b + 1) : 0;
    if (usesForward) info.forward[b] = {forward[entry].x, forward[entry].y};
    if (usesBackward) info.backward[b] = {backward[entry].x, backward[entry].y};
  }
}

}  // namespace mpeg4dec
