/*
 * Predicts 16x8 luma and 8x4 chroma blocks from one field of a reference picture by running block
 * interpolators with a doubled source stride. Each call clamps the position, splits it into a
 * whole-sample address and a fractional phase, and hands both to the interpolator. That routine
 * comes in as a function pointer, so plain and SIMD members share the position rules; the SSE2
 * chroma member repeats them because its kernel takes both planes at once. Output fills every
 * other row of macroblock buffers 16 bytes wide for luma and 8 for chroma.
 */
#include "mpeg4dec/engine/dsp/field_prediction.h"

#include "mpeg4dec/engine/dsp/half_sample.h"
#include "mpeg4dec/engine/dsp/quarter_sample.h"

namespace mpeg4dec {

namespace {

using Interpolation = void (*)(uint8_t*, ptrdiff_t, const uint8_t*, ptrdiff_t, int, int, int32_t, int32_t);

// Shift and mask split negative positions correctly too: px = -3 gives column -2 plus a half,
// which is -1.5. With field = 1 and py = 5 the block starts at field row 2, picture row 5, with a
// vertical half phase.
void PredictLumaField(Interpolation interpolate, uint8_t* dst, const uint8_t* refOrigin, int32_t field, int32_t px,
                      int32_t py, int32_t rc, const ReferenceBounds* bounds, ptrdiff_t stride) {
  // Must precede the split, since address and phase both come from the clamped values. The upper
  // limits are even, so a block at the edge has no half phase and needs no extra sample: with
  // right = 720, px stops at 1408, column 704, and the block ends at 719.
  ClampFieldPositionHalfPel(&px, &py, bounds);
  const int32_t case_ = 2 * (py & 1) + (px & 1);
  interpolate(dst, 32, FieldRow(refOrigin, field, py >> 1, stride) + (px >> 1), 2 * stride, 16, 8, case_,
              RoundingOf(case_, rc));
}

void PredictLumaFieldQuarterPel(QuarterSampleInterpolation interpolate, uint8_t* dst, const uint8_t* refOrigin,
                                int32_t field, int32_t qx, int32_t qy, int32_t rc, const ReferenceBounds* bounds,
                                ptrdiff_t stride) {
  // The limits keep one column and one row more than the block: with right = 720, qx stops at 4 *
  // 703, leaving columns 703 to 719, 17 for a block 16 wide.
  ClampFieldPositionQuarterPel(&qx, &qy, bounds);
  // Two 8x8 halves, each mirrored at its own edges: the reconstruction
  // loop of the encoders these streams come from (and libavcodec) filters a
  // field block that way, so the prediction must too.
  const uint8_t* src = FieldRow(refOrigin, field, qy >> 2, stride) + (qx >> 2);
  interpolate(dst, 32, src, 2 * stride, 8, 8, qx & 3, qy & 3, rc);
  interpolate(dst + 8, 32, src + 8, 2 * stride, 8, 8, qx & 3, qy & 3, rc);
}

void PredictChromaField(Interpolation interpolate, uint8_t* dstCb, uint8_t* dstCr, const uint8_t* refCbOrigin,
                        const uint8_t* refCrOrigin, int32_t field, int32_t cx, int32_t cy, int32_t rc,
                        const ReferenceBounds* bounds, ptrdiff_t chromaStride) {
  // The limits derive from the luma bounds: with bottom = 480, cy stops at 232, which is field row
  // 116 of 120 and leaves just the four rows needed.
  ClampFieldChromaPosition(&cx, &cy, bounds);
  const int32_t case_ = 2 * (cy & 1) + (cx & 1), r = RoundingOf(case_, rc);
  const ptrdiff_t column = cx >> 1;
  interpolate(dstCb, 16, FieldRow(refCbOrigin, field, cy >> 1, chromaStride) + column, 2 * chromaStride, 8, 4, case_,
              r);
  interpolate(dstCr, 16, FieldRow(refCrOrigin, field, cy >> 1, chromaStride) + column, 2 * chromaStride, 8, 4, case_,
              r);
}

}  // namespace

void PredictFieldBlock16x8Plain(uint8_t* dst, const uint8_t* refOrigin, int32_t field, int32_t px, int32_t py,
                                int32_t rc, const ReferenceBounds* bounds, ptrdiff_t stride) {
  PredictLumaField(InterpolateBlockPlain, dst, refOrigin, field, px, py, rc, bounds, stride);
}
void PredictFieldBlock16x8Sse2(uint8_t* dst, const uint8_t* refOrigin, int32_t field, int32_t px, int32_t py,
                               int32_t rc, const ReferenceBounds* bounds, ptrdiff_t stride) {
  PredictLumaField(InterpolateBlockSse2, dst, refOrigin, field, px, py, rc, bounds, stride);
}

void PredictFieldBlock16x8QuarterPelPlain(uint8_t* dst, const uint8_t* refOrigin, int32_t field, int32_t qx,
                                          int32_t qy, int32_t rc, const ReferenceBounds* bounds, ptrdiff_t stride) {
  PredictLumaFieldQuarterPel(InterpolateQuarterPelPlain, dst, refOrigin, field, qx, qy, rc, bounds, stride);
}
void PredictFieldBlock16x8QuarterPelSse2(uint8_t* dst, const uint8_t* refOrigin, int32_t field, int32_t qx,
                                         int32_t qy, int32_t rc, const ReferenceBounds* bounds, ptrdiff_t stride) {
  PredictLumaFieldQuarterPel(InterpolateQuarterPelSse2, dst, refOrigin, field, qx, qy, rc, bounds, stride);
}
void PredictFieldBlock16x8QuarterPelSsse3(uint8_t* dst, const uint8_t* refOrigin, int32_t field, int32_t qx,
                                          int32_t qy, int32_t rc, const ReferenceBounds* bounds, ptrdiff_t stride) {
  PredictLumaFieldQuarterPel(InterpolateQuarterPelSsse3, dst, refOrigin, field, qx, qy, rc, bounds, stride);
}

void PredictFieldChroma8x4Plain(uint8_t* dstCb, uint8_t* dstCr, const uint8_t* refCbOrigin, const uint8_t* refCrOrigin,
                                int32_t field, int32_t cx, int32_t cy, int32_t rc, const ReferenceBounds* bounds,
                                ptrdiff_t chromaStride) {
  PredictChromaField(InterpolateBlockPlain, dstCb, dstCr, refCbOrigin, refCrOrigin, field, cx, cy, rc, bounds,
                     chromaStride);
}
// Repeats the clamp and phase steps of PredictChromaField; a change to either must be made in
// both, or the plain and SSE2 results differ.
void PredictFieldChroma8x4Sse2(uint8_t* dstCb, uint8_t* dstCr, const uint8_t* refCbOrigin, const uint8_t* refCrOrigin,
                               int32_t field, int32_t cx, int32_t cy, int32_t rc, const ReferenceBounds* bounds,
                               ptrdiff_t chromaStride) {
  ClampFieldChromaPosition(&cx, &cy, bounds);
  const int32_t case_ = 2 * (cy & 1) + (cx & 1);
  const ptrdiff_t column = cx >> 1;
  // Both planes are at the same position: one pass interpolates the pair.
  InterpolateFieldChromaPairSse2(dstCb, dstCr, FieldRow(refCbOrigin, field, cy >> 1, chromaStride) + column,
                                 FieldRow(refCrOrigin, field, cy >> 1, chromaStride) + column, 2 * chromaStride, case_,
                                 RoundingOf(case_, rc));
}

// The loop index picks the destination rows and p.field the source rows, so the block written to
// the odd rows may be read from either field. The second block starts one buffer row down, and the
// doubled pitch interleaves the two.
void PredictFieldMacroblockPlain(uint8_t* dstY, uint8_t* dstCb, uint8_t* dstCr, const FieldReferencePlanes& ref,
                                 const FieldBlockPosition* fields, int32_t rc, const ReferenceBounds* bounds) {
  for (int f = 0; f < 2; ++f) {
    const FieldBlockPosition& p = fields[f];
    PredictFieldBlock16x8Plain(dstY + 16 * f, ref.y, p.field, p.px, p.py, rc, bounds, ref.lumaStride);
    PredictFieldChroma8x4Plain(dstCb + 8 * f, dstCr + 8 * f, ref.cb, ref.cr, p.field, p.cx, p.cy, rc, bounds,
                               ref.chromaStride);
  }
}

}  // namespace mpeg4dec
