#pragma once
// Field motion compensation: 16x8 luma blocks (half- or quarter-sample) and
// 8x4 chroma blocks read from one field of a reference picture, written
// every other row so two fields interleave in a macroblock buffer. The
// positions are clamped so the block (with the filter's extra sample) stays
// inside the reference bounds taken per field: a field of a picture with
// bounds top..bottom spans field rows top / 2 .. bottom / 2, and chroma
// takes the luma bounds halved.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "mpeg4dec/engine/dsp/kernel_types.h"

namespace mpeg4dec {

// Clamps v into [low, high]; an empty range (bounds smaller than a block)
// keeps the lower limit.
inline int32_t LimitFieldPosition(int32_t v, int32_t low, int32_t high) { return std::max(low, std::min(v, high)); }

// A block position's limits on each axis, inclusive.
struct FieldPositionLimits {
  int32_t left, right, top, bottom;
};
inline void LimitFieldPositions(int32_t* x, int32_t* y, const FieldPositionLimits& l) {
  *x = LimitFieldPosition(*x, l.left, l.right);
  *y = LimitFieldPosition(*y, l.top, l.bottom);
}
// Half-sample luma: px into [2 left, 2 (right - 16)], py into
// [2 (top / 2), 2 (bottom / 2 - 8)].
inline FieldPositionLimits HalfPelFieldLimits(const ReferenceBounds& b) {
  return {2 * b.left, 2 * (b.right - 16), 2 * (b.top / 2), 2 * (b.bottom / 2 - 8)};
}
// Chroma half samples: cx into [2 (left / 2), 2 (right / 2 - 8)], cy into
// [2 (top / 4), 2 (bottom / 4 - 4)].
inline FieldPositionLimits ChromaFieldLimits(const ReferenceBounds& b) {
  return {2 * (b.left / 2), 2 * (b.right / 2 - 8), 2 * (b.top / 4), 2 * (b.bottom / 4 - 4)};
}

// Inline: the caller clamps each field's luma position before it derives the
// chroma vector, then the member clamps again.
inline void ClampFieldPositionHalfPel(int32_t* px, int32_t* py, const ReferenceBounds* bounds) {
  if (bounds) LimitFieldPositions(px, py, HalfPelFieldLimits(*bounds));
}
// qx into [4 left, 4 (right - 17)], qy into [4 (top / 2), 4 (bottom / 2 - 9)].
inline void ClampFieldPositionQuarterPel(int32_t* qx, int32_t* qy, const ReferenceBounds* bounds) {
  if (!bounds) return;
  *qx = LimitFieldPosition(*qx, 4 * bounds->left, 4 * (bounds->right - 17));
  *qy = LimitFieldPosition(*qy, 4 * (bounds->top / 2), 4 * (bounds->bottom / 2 - 9));
}
inline void ClampFieldChromaPosition(int32_t* cx, int32_t* cy, const ReferenceBounds* bounds) {
  if (bounds) LimitFieldPositions(cx, cy, ChromaFieldLimits(*bounds));
}

// Row `row` of field `field` of a plane; the field's rows lie 2 stride apart.
inline const uint8_t* FieldRow(const uint8_t* origin, int32_t field, int32_t row, ptrdiff_t stride) {
  return origin + (2 * static_cast<ptrdiff_t>(row) + (field & 1)) * stride;
}

// PredictFieldBlockFn, half samples.
void PredictFieldBlock16x8Plain(uint8_t* dst, const uint8_t* refOrigin, int32_t field, int32_t px, int32_t py,
                                int32_t rc, const ReferenceBounds* bounds, ptrdiff_t stride);
void PredictFieldBlock16x8Sse2(uint8_t* dst, const uint8_t* refOrigin, int32_t field, int32_t px, int32_t py,
                               int32_t rc, const ReferenceBounds* bounds, ptrdiff_t stride);
// PredictFieldBlockFn, quarter samples: the 8-tap filter on field rows,
// the block filtered as two 8x8 halves (each mirrored at its own edges).
void PredictFieldBlock16x8QuarterPelPlain(uint8_t* dst, const uint8_t* refOrigin, int32_t field, int32_t qx,
                                          int32_t qy, int32_t rc, const ReferenceBounds* bounds, ptrdiff_t stride);
void PredictFieldBlock16x8QuarterPelSse2(uint8_t* dst, const uint8_t* refOrigin, int32_t field, int32_t qx,
                                         int32_t qy, int32_t rc, const ReferenceBounds* bounds, ptrdiff_t stride);
void PredictFieldBlock16x8QuarterPelSsse3(uint8_t* dst, const uint8_t* refOrigin, int32_t field, int32_t qx,
                                          int32_t qy, int32_t rc, const ReferenceBounds* bounds, ptrdiff_t stride);
// PredictFieldChromaFn.
void PredictFieldChroma8x4Plain(uint8_t* dstCb, uint8_t* dstCr, const uint8_t* refCbOrigin, const uint8_t* refCrOrigin,
                                int32_t field, int32_t cx, int32_t cy, int32_t rc, const ReferenceBounds* bounds,
                                ptrdiff_t chromaStride);
void PredictFieldChroma8x4Sse2(uint8_t* dstCb, uint8_t* dstCr, const uint8_t* refCbOrigin, const uint8_t* refCrOrigin,
                               int32_t field, int32_t cx, int32_t cy, int32_t rc, const ReferenceBounds* bounds,
                               ptrdiff_t chromaStride);
// PredictFieldMacroblockFn: fields[0] the top field's, fields[1] the bottom's.
void PredictFieldMacroblockPlain(uint8_t* dstY, uint8_t* dstCb, uint8_t* dstCr, const FieldReferencePlanes& ref,
                                 const FieldBlockPosition* fields, int32_t rc, const ReferenceBounds* bounds);
void PredictFieldMacroblockSse2(uint8_t* dstY, uint8_t* dstCb, uint8_t* dstCr, const FieldReferencePlanes& ref,
                                const FieldBlockPosition* fields, int32_t rc, const ReferenceBounds* bounds);

}  // namespace mpeg4dec
