// Field motion compensation: each field of a macroblock predicted from the
// reference field its selector names, at half- or quarter-sample accuracy
// as the layer says. The luma position is clamped to the reference bounds
// before the chroma vector is derived from it, so neither plane reads past
// the stores' margins however far a vector points.
#include "mpeg4dec/engine/dsp/field_prediction.h"
#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec {

namespace {

int32_t FloorHalf(int32_t v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }

}  // namespace

void VopDecoder::PredictFields(const FrameStore& ref, const StorePlanes& planes, int32_t topRef, int32_t bottomRef,
                               const MbVectorSet& vectors, int col, int row, int32_t rc, uint8_t* y, uint8_t* u,
                               uint8_t* v) {
  if (!FieldSelectorsValid(topRef, bottomRef)) Fail();
  int32_t x0 = 16 * col;
  if (shapeVop_) {
    // Vectors are relative to the picture; the reference's edges are
    // repeated around its own window only.
    x0 += current_->window.left - ref.window.left;
    bounds_ = ShapeReferenceBounds(ref);
  }
  // Copies: as far as the compiler knows, the quarter-sample call in the
  // loop may change the members, so it would load them again for each field.
  const ReferenceBounds bounds = bounds_;
  const bool shape = shapeVop_, quarterSample = quarterSample_;
  FieldBlockPosition at[2];
#pragma GCC unroll 2
  for (int f = 0; f < 2; ++f) {
    const int32_t field = (f == 0 ? topRef : bottomRef) & 1;
    const MotionVector& mv = vectors[(f == 0 ? kTopFieldVector : kBottomFieldVector) + static_cast<size_t>(field)];
    // Each VOP's fields start at its window's first row; the field rows of
    // the two windows lie apart by the picture's field rows between them.
    int32_t y0 = 16 * row;
    if (shape)
      y0 += 2 * (FloorHalf(current_->window.top + f) - FloorHalf(ref.window.top + field));
    if (quarterSample) [[unlikely]] {
      PredictQuarterPelField(planes, f, field, x0, y0, mv, rc, y, u, v);
      continue;
    }
    // Half samples across, half field rows down; the vertical component is
    // held at frame scale: half of it at field scale.
    int32_t px = 2 * x0 + mv.x, py = y0 + (mv.y >> 1);
    ClampFieldPositionHalfPel(&px, &py, &bounds);
    at[f] = {field, px, py, x0 + ChromaFromLuma(px - 2 * x0), y0 / 2 + ChromaFromLuma(py - y0)};
  }
  if (!quarterSample)
    dsp_.predictFieldMacroblock(y, u, v, {planes.y, planes.u, planes.v, planes.lumaStride, planes.chromaStride}, at,
                                rc, &bounds);
}

void VopDecoder::PredictQuarterPelField(const StorePlanes& planes, int f, int32_t field, int32_t x0, int32_t y0,
                                        const MotionVector& mv, int32_t rc, uint8_t* y, uint8_t* u, uint8_t* v) {
  // Quarter samples across, quarter field rows down. Chroma halves the
  // vector to half samples (across toward zero, down toward minus
  // infinity), then follows the half-sample rule.
  int32_t qx = 4 * x0 + mv.x, qy = 2 * y0 + (mv.y >> 1);
  ClampFieldPositionQuarterPel(&qx, &qy, &bounds_);
  dsp_.predictFieldBlock16x8QuarterPel(y + 16 * f, planes.y, field, qx, qy, rc, &bounds_, planes.lumaStride);
  const int32_t cx = x0 + ChromaFromLuma((qx - 4 * x0) / 2), cy = y0 / 2 + ChromaFromLuma((qy - 2 * y0) >> 1);
  dsp_.predictFieldChroma8x4(u + 8 * f, v + 8 * f, planes.u, planes.v, field, cx, cy, rc, &bounds_,
                             planes.chromaStride);
}

void VopDecoder::PredictFieldMb(const MacroblockMode& mode, const MbVectorSet& vectors, int col, int row) {
  PredictFields(*reference_, referencePlanes_, mode.forwardTopFieldRef, mode.forwardBottomFieldRef, vectors, col, row,
                rounding_, predictionY_.data(), predictionU_.data(), predictionV_.data());
}

void VopDecoder::PredictBFields(const BMacroblock& b, int col, int row) {
  const MacroblockMode& m = bMode_;
  if (b.UsesForward())
    PredictFields(*reference_, referencePlanes_, m.forwardTopFieldRef, m.forwardBottomFieldRef, b.forward, col, row, 0,
                  predictionY_.data(), predictionU_.data(), predictionV_.data());
  if (b.UsesBackward())
    PredictFields(*future_, futurePlanes_, m.backwardTopFieldRef, m.backwardBottomFieldRef, b.backward, col, row, 0,
                  backwardY_.data(), backwardU_.data(), backwardV_.data());
}

}  // namespace mpeg4dec
