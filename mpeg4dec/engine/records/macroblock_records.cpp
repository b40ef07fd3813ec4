/*
 * Derives the type code and vector words of macroblocks in I-, P- and S-pictures.
 */
#include "mpeg4dec/engine/records/macroblock_records.h"

namespace mpeg4dec {

int32_t MacroblockTypeCode(int32_t codingType, int32_t codingMode, bool fourMv, bool skipped) {
  if (codingType == 0) return codingMode == kIntra || codingMode == kIntraQ ? codingMode : -1;
  if (codingType != 1 && codingType != 3) return -1;
  // Skip is tested before four vectors, and those before the plain mode, so a skipped macroblock
  // gives MB_SKIP whatever its mode.
  if (skipped) return MB_SKIP;
  if (fourMv && (codingMode == kInter || codingMode == kInterQ)) return MB_INTER_4MV;
  return codingMode >= kIntra && codingMode <= kInterQ ? codingMode : -1;
}

void FillMacroblockVectors(MacroblockInfo& info, int32_t type, bool fourMv, const MbVectorSet& vectors) {
  if (type == MB_INTRA || type == MB_INTRA_Q) {
    for (MacroblockVector& v : info.forward) v = {0, 0};
    for (MacroblockVector& v : info.backward) v = {0, 0};
    return;
  }
  // Skipped macroblocks come here too, as their code is not an intra one.
  if (fourMv) {
    for (int b = 0; b < 4; ++b) info.forward[b] = {vectors[static_cast<size_t>(b + 1)].x, vectors[static_cast<size_t>(b + 1)].y};
  } else {
    info.forward[0] = {vectors[0].x, vectors[0].y};
  }
}

}  // namespace mpeg4dec
