#pragma once
// What a decoded macroblock leaves in its MacroblockInfo: the type code the
// main program shows and the vector words, from the macroblock's mode.

#include <array>
#include <cstdint>

#include "mpeg4dec/engine/frame_info.h"

namespace mpeg4dec {

// Half-sample units (quarter-sample with quarter_sample on).
struct MotionVector {
  int32_t x = 0, y = 0;
  bool operator==(const MotionVector&) const = default;
};

// Entry 0 the macroblock vector, 1-4 the luma blocks in raster order, 5-8
// the field vectors of a field-predicted macroblock (top field from the top
// field, top from bottom, bottom from top, bottom from bottom), whose
// vertical component is held at frame scale (twice the field value).
using MbVectorSet = std::array<MotionVector, 9>;
constexpr size_t kTopFieldVector = 5, kBottomFieldVector = 7;

enum MbCodingMode : int32_t { kIntra = 0, kIntraQ = 1, kInter = 2, kInterQ = 3 };

// The type code of a macroblock of an I- (codingType 0) or P/S-picture (1,
// 3); -1 for the other coding types, which write no code.
// Inline, as FillMacroblockVectors: every macroblock of a picture takes both.
inline int32_t MacroblockTypeCode(int32_t codingType, int32_t codingMode, bool fourMv, bool skipped) {
  if (codingType == 0) return codingMode == kIntra || codingMode == kIntraQ ? codingMode : -1;
  if (codingType != 1 && codingType != 3) return -1;
  if (skipped) return MB_SKIP;
  if (fourMv && (codingMode == kInter || codingMode == kInterQ)) return MB_INTER_4MV;
  return codingMode >= kIntra && codingMode <= kInterQ ? codingMode : -1;
}

// Writes the forward vector words of a macroblock of an I-, P- or S-picture
// with type code `type`: all zero for intra, else block 0 the macroblock
// vector, or blocks 0-3 the block vectors with four vectors. Words not named
// keep their values.
inline void FillMacroblockVectors(MacroblockInfo& info, int32_t type, bool fourMv, const MbVectorSet& vectors) {
  if (type == MB_INTRA || type == MB_INTRA_Q) {
    for (MacroblockVector& v : info.forward) v = {0, 0};
    for (MacroblockVector& v : info.backward) v = {0, 0};
    return;
  }
  if (fourMv) {
    for (int b = 0; b < 4; ++b) info.forward[b] = {vectors[static_cast<size_t>(b + 1)].x, vectors[static_cast<size_t>(b + 1)].y};
  } else {
    info.forward[0] = {vectors[0].x, vectors[0].y};
  }
}

}  // namespace mpeg4dec

namespace mpeg4dec {

// The type code of a B macroblock from its mb_type (BMbType), the four
// co-located vectors of direct mode and the skip flag.
int32_t BMacroblockTypeCode(int32_t bType, bool fourMv, bool skipped);
// The vector words of a B macroblock: every word cleared, then the forward
// and backward macroblock vectors its type uses (the four block vectors of
// both directions in direct mode from four co-located vectors).
void FillBMacroblockVectors(MacroblockInfo& info, int32_t type, const MbVectorSet& forward,
                            const MbVectorSet& backward);

}  // namespace mpeg4dec
