// Motion compensation of one direction (the P-VOP prediction and either half
// of a B macroblock), the chroma vectors of P- and B-VOPs, and the B
// macroblock prediction: one direction plus the residual, or the average of
// both with or without it.
#include <cstring>
#include <utility>

#include "mpeg4dec/engine/dsp/half_sample.h"
#include "mpeg4dec/engine/dsp/quarter_sample.h"

#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec {

namespace {

// How far outside a shape reference's window vectors may reach; the stores
// repeat the window's edges that far.
constexpr int32_t kShapeWindowReach = 32;

// A position in units of 2^-fractionBits samples, as libavcodec limits the
// 8x8 blocks of four-vector and direct prediction: no further left or up
// than `low`, and no further than the picture's own right or bottom edge
// (its size, not the macroblock grid's), where the vector's fraction in
// that direction is dropped.
int32_t LimitBlockPosition(int32_t position, int fractionBits, int32_t low, int32_t edge) {
  const int32_t whole = position >> fractionBits;
  if (whole >= edge) return edge * (1 << fractionBits);
  if (whole < low) return low * (1 << fractionBits) + (position & ((1 << fractionBits) - 1));
  return position;
}

}  // namespace

void VopDecoder::PredictLumaBlock(uint8_t* dst, const FrameStore& ref, int32_t size, int32_t x, int32_t y,
                                  const MotionVector& v, int32_t rc, int plane) {
  PredictLumaBlockFrom(dst, ref.Origin(plane), ref.Stride(plane), size, x, y, v, rc);
}

inline void VopDecoder::LumaBlockPosition(int32_t size, int32_t x, int32_t y, const MotionVector& v, int32_t& px,
                                          int32_t& py) const {
  const int fractionBits = quarterSample_ ? 2 : 1;
  px = x * (1 << fractionBits) + v.x;
  py = y * (1 << fractionBits) + v.y;
  if (size == 8 && !shapeVop_) {
    px = LimitBlockPosition(px, fractionBits, -16, h_->width);
    py = LimitBlockPosition(py, fractionBits, -16, h_->height);
  }
}

// Inline: its callers are here, and the call costs as much as a view.
[[gnu::always_inline]] inline void VopDecoder::PredictLumaBlockFrom(uint8_t* dst, const uint8_t* origin,
                                                                    ptrdiff_t stride, int32_t size, int32_t x,
                                                                    int32_t y, const MotionVector& v, int32_t rc,
                                                                    const uint8_t** view) {
  int32_t px, py;
  LumaBlockPosition(size, x, y, v, px, py);
  if (view) {
    // The member's clamp, then its whole-sample case: a copy.
    int32_t cx = px, cy = py;
    const int fractionBits = quarterSample_ ? 2 : 1;
    if (quarterSample_) ClampBlockPositionQuarterPel(&cx, &cy, &bounds_, size > 8 ? 16 : 8);
    else ClampBlockPositionHalfPel(&cx, &cy, &bounds_, size > 8 ? 16 : 8);
    if (((cx | cy) & ((1 << fractionBits) - 1)) == 0) {
      *view = origin + static_cast<ptrdiff_t>(cy >> fractionBits) * stride + (cx >> fractionBits);
      return;
    }
  }
  if (quarterSample_) {
    dsp_.predictQuarterPel(dst, origin, size, px, py, rc, &bounds_, stride);
    return;
  }
  const PredictBlockFn predict = size == 16 ? dsp_.predictBlock16x16 : dsp_.predictBlock8x8;
  predict(dst, origin, size, px, py, rc, &bounds_, stride);
}

ReferenceBounds ShapeReferenceBounds(const FrameStore& ref) {
  return {-kShapeWindowReach, -kShapeWindowReach, ref.window.Width() + kShapeWindowReach,
          ref.window.Height() + kShapeWindowReach};
}

void VopDecoder::PredictLumaPlane(const FrameStore& ref, const uint8_t* origin, ptrdiff_t stride,
                                  const MbVectorSet& vectors, bool fourMv, int col, int row, int32_t rc, uint8_t* dst,
                                  const uint8_t** view) {
  int32_t x0 = 16 * col, y0 = 16 * row;
  if (shapeVop_) {
    // Vectors are relative to the picture; the reference's edges are
    // repeated around its own window only.
    x0 += current_->window.left - ref.window.left;
    y0 += current_->window.top - ref.window.top;
    bounds_ = ShapeReferenceBounds(ref);
  }
  if (!fourMv) {
    PredictLumaBlockFrom(dst, origin, stride, 16, x0, y0, vectors[0], rc, view);
    return;
  }
  int32_t px, py;
  if (quarterSample_ && QuarterPelTile(vectors, x0, y0, px, py)) {
    const uint8_t* src = origin + static_cast<ptrdiff_t>(py >> 2) * stride + (px >> 2);
    if (((px | py) & 3) != 0) {
      dsp_.interpolateQuarterPelTiles(dst, src, stride, 16, px & 3, py & 3, rc);
      return;
    }
    // The four blocks are one 16x16 copy: no filter, no edge to mirror at.
    if (view) {
      *view = src;
      return;
    }
    for (int r = 0; r < 16; ++r) std::memcpy(dst + 16 * r, src + r * stride, 16);
    return;
  }
  for (int b = 0; b < 4; ++b) {
    const int cb = b & 1, rb = b >> 1;
    PredictLumaBlockFrom(dst + 8 * cb + 128 * rb, origin, stride, 8, x0 + 8 * cb, y0 + 8 * rb,
                         vectors[static_cast<size_t>(b + 1)], rc);
  }
}

// Whether the four quarter-sample 8x8 blocks of a macroblock at (x0, y0)
// share one vector and read from positions (after every limit and clamp the
// blocks' prediction applies) that lie side by side as the tiles of one
// 16x16 block at (px, py). Each axis is limited and clamped on its own, so
// the top-left and the bottom-right blocks' positions give all four.
[[gnu::always_inline]] inline bool VopDecoder::QuarterPelTile(const MbVectorSet& vectors, int32_t x0, int32_t y0,
                                                              int32_t& px, int32_t& py) const {
  const MotionVector& v = vectors[1];
  if (!(vectors[2] == v && vectors[3] == v && vectors[4] == v)) return false;
  int32_t lastX, lastY;
  LumaBlockPosition(8, x0, y0, v, px, py);
  ClampBlockPositionQuarterPel(&px, &py, &bounds_, 8);
  LumaBlockPosition(8, x0 + 8, y0 + 8, v, lastX, lastY);
  ClampBlockPositionQuarterPel(&lastX, &lastY, &bounds_, 8);
  return lastX == px + 32 && lastY == py + 32;
}

void VopDecoder::PredictFromReference(const FrameStore& ref, const StorePlanes& planes, const MbVectorSet& vectors,
                                      bool fourMv, int col, int row, int32_t rc, uint8_t* y, uint8_t* u, uint8_t* v,
                                      WholeSampleViews* views) {
  if (!fourMv && !shapeVop_ && !quarterSample_) {
    // One half-sample vector of a rectangular VOP, the common case: a
    // 16x16 block without limits or window offsets, or its view.
    const int32_t px = 32 * col + vectors[0].x, py = 32 * row + vectors[0].y;
    const uint8_t* view = views ? WholeSampleBlockView(planes.y, planes.lumaStride, px, py, &bounds_, 16) : nullptr;
    if (view) views->y = view;
    else dsp_.predictBlock16x16(y, planes.y, 16, px, py, rc, &bounds_, planes.lumaStride);
  } else {
    PredictLumaPlane(ref, planes.y, planes.lumaStride, vectors, fourMv, col, row, rc, y, views ? &views->y : nullptr);
  }
  int32_t x0 = 16 * col, y0 = 16 * row;
  if (shapeVop_) {
    x0 += current_->window.left - ref.window.left;
    y0 += current_->window.top - ref.window.top;
  }
  int32_t cx, cy;
  if (fourMv) {
    if (shapeVop_) {
      // Only the blocks holding part of the object count toward chroma.
      const MotionVector c = DeriveChromaMvCounted(vectors, predictionStatus_, true, quarterSample_);
      cx = c.x;
      cy = c.y;
    } else {
      cx = ChromaComponentOfFour(vectors, false, quarterSample_);
      cy = ChromaComponentOfFour(vectors, true, quarterSample_);
    }
  } else {
    cx = ChromaComponent(vectors[0].x, quarterSample_);
    cy = ChromaComponent(vectors[0].y, quarterSample_);
  }
  // The macroblock's chroma position in half chroma samples is its luma position.
  int32_t px = x0 + cx, py = y0 + cy;
  if (fourMv && !shapeVop_) {
    px = LimitBlockPosition(px, 1, -8, h_->width >> 1);
    py = LimitBlockPosition(py, 1, -8, h_->height >> 1);
  }
  if (views) {
    // The chroma pair member's clamp, then its whole-sample case: a copy.
    int32_t wx = px, wy = py;
    ClampBlockPosition(&wx, &wy, &bounds_, 16);
    if (((wx | wy) & 1) == 0) {
      const ptrdiff_t at = static_cast<ptrdiff_t>(wy >> 1) * planes.chromaStride + (wx >> 1);
      views->chroma[0] = planes.u + at;
      views->chroma[1] = planes.v + at;
      return;
    }
  }
  dsp_.predictChromaPair(u, v, planes.u, planes.v, px, py, 0, 0, rc, &bounds_, planes.chromaStride);
}

void VopDecoder::PredictBMb(const BMacroblock& b, int col, int row, bool residual) {
  // Direct mode predicts four blocks only when they can differ: from four
  // co-located vectors, or at quarter-sample accuracy where the filter
  // stops at each block's edge.
  const bool fourBlocks = b.type == kBDirect && (b.fourMv || quarterSample_);
  // Rectangular VOPs: a plane of a one-direction prediction that is a copy
  // of whole samples is read straight from the reference.
  WholeSampleViews forwardViews, backwardViews;
  if (bMode_.fieldPrediction) {
    PredictBFields(b, col, row);
  } else if ((b.type == kBDirect || b.type == kBInterpolate) && !shapeVop_) {
    PredictAveragedBMb(b, fourBlocks, col, row, residual);
    return;
  } else {
    const bool oneDirection = !shapeVop_ && (b.type == kBForward || b.type == kBBackward);
    if (b.UsesForward())
      PredictFromReference(*reference_, referencePlanes_, b.forward, fourBlocks, col, row, 0, predictionY_.data(),
                           predictionU_.data(), predictionV_.data(), oneDirection ? &forwardViews : nullptr);
    if (b.UsesBackward())
      PredictFromReference(*future_, futurePlanes_, b.backward, fourBlocks, col, row, 0, backwardY_.data(),
                           backwardU_.data(), backwardV_.data(), oneDirection ? &backwardViews : nullptr);
  }
  const ptrdiff_t dls = currentPlanes_.lumaStride, dcs = currentPlanes_.chromaStride;
  uint8_t* dstY = currentPlanes_.LumaAt(col, row);
  uint8_t* dstU = currentPlanes_.CbAt(col, row);
  uint8_t* dstV = currentPlanes_.CrAt(col, row);
  if (b.type == kBForward || b.type == kBBackward) {
    const PredictionSource p =
        b.type == kBForward
            ? SourceOf(forwardViews, *reference_, predictionY_.data(), predictionU_.data(), predictionV_.data())
            : SourceOf(backwardViews, *future_, backwardY_.data(), backwardU_.data(), backwardV_.data());
    if (!residual) {
      StorePrediction(dstY, dstU, dstV, p.y, p.u, p.v, dls, dcs, p.lumaPitch, p.chromaPitch);
      return;
    }
    // The kept coded blocks (DecodeInterMbBlocks) added to the prediction.
    AddInterMbBlocks(bMode_, col, row, p.y, p.u, p.v, p.lumaPitch, p.chromaPitch);
    return;
  }
  dsp_.averageBlock16x16(dstY, dls, predictionY_.data(), backwardY_.data(), 16);
  dsp_.averageBlock8x8(dstU, dcs, predictionU_.data(), backwardU_.data(), 8);
  dsp_.averageBlock8x8(dstV, dcs, predictionV_.data(), backwardV_.data(), 8);
  if (residual) AddInterMbBlocks(bMode_, col, row, dstY, dstU, dstV, dls, dcs);
}

void VopDecoder::PredictAveragedBMb(const BMacroblock& b, bool fourBlocks, int col, int row, bool residual) {
  WholeSampleViews forward, backward;
  PredictFromReference(*reference_, referencePlanes_, b.forward, fourBlocks, col, row, 0, predictionY_.data(),
                       predictionU_.data(), predictionV_.data(), &forward);
  PredictFromReference(*future_, futurePlanes_, b.backward, fourBlocks, col, row, 0, backwardY_.data(),
                       backwardU_.data(), backwardV_.data(), &backward);
  const ptrdiff_t dls = currentPlanes_.lumaStride, dcs = currentPlanes_.chromaStride;
  uint8_t* dstY = currentPlanes_.LumaAt(col, row);
  uint8_t* dstU = currentPlanes_.CbAt(col, row);
  uint8_t* dstV = currentPlanes_.CrAt(col, row);
  // Both directions whole samples: averaged straight from the two
  // references (the stores share their strides). One alone: copied into its
  // buffer, as its prediction would have been.
  const ptrdiff_t ls = reference_->Stride(kPlaneY), cs = reference_->Stride(kPlaneU);
  if (forward.y && backward.y && future_->Stride(kPlaneY) == ls) {
    dsp_.averageBlock16x16(dstY, dls, forward.y, backward.y, ls);
  } else {
    for (const auto& [view, buffer] : {std::pair{forward.y, predictionY_.data()}, std::pair{backward.y, backwardY_.data()}})
      if (view)
        for (int r = 0; r < 16; ++r) std::memcpy(buffer + 16 * r, view + r * ls, 16);
    dsp_.averageBlock16x16(dstY, dls, predictionY_.data(), backwardY_.data(), 16);
  }
  uint8_t* dstChroma[2] = {dstU, dstV};
  uint8_t* forwardChroma[2] = {predictionU_.data(), predictionV_.data()};
  uint8_t* backwardChroma[2] = {backwardU_.data(), backwardV_.data()};
  const bool bothViews = forward.chroma[0] && backward.chroma[0] && future_->Stride(kPlaneU) == cs;
  for (int p = 0; p < 2; ++p) {
    if (bothViews) {
      dsp_.averageBlock8x8(dstChroma[p], dcs, forward.chroma[p], backward.chroma[p], cs);
      continue;
    }
    for (const auto& [view, buffer] :
         {std::pair{forward.chroma[p], forwardChroma[p]}, std::pair{backward.chroma[p], backwardChroma[p]}})
      if (view)
        for (int r = 0; r < 8; ++r) std::memcpy(buffer + 8 * r, view + r * cs, 8);
    dsp_.averageBlock8x8(dstChroma[p], dcs, forwardChroma[p], backwardChroma[p], 8);
  }
  if (residual) AddInterMbBlocks(bMode_, col, row, dstY, dstU, dstV, dls, dcs);
}

}  // namespace mpeg4dec
