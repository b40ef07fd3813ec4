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

// Entry 0 the macroblock vector, 1-4 the luma blocks in raster order.
using MbVectorSet = std::array<MotionVector, 5>;

enum MbCodingMode : int32_t { kIntra = 0, kIntraQ = 1, kInter = 2, kInterQ = 3 };

// The type code of a macroblock of an I- (codingType 0) or P/S-picture (1,
// 3); -1 for the other coding types, which write no code.
int32_t MacroblockTypeCode(int32_t codingType, int32_t codingMode, bool fourMv, bool skipped);

// Writes the forward vector words of a macroblock of an I-, P- or S-picture
// with type code `type`: all zero for intra, else block 0 the macroblock
// vector, or blocks 0-3 the block vectors with four vectors. Words not named
// keep their values.
void FillMacroblockVectors(MacroblockInfo& info, int32_t type, bool fourMv, const MbVectorSet& vectors);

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
