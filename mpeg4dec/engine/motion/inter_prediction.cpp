// Motion compensation of the inter macroblocks of P-pictures: the luma
// prediction of one or four vectors, the chroma pair, and the copy of a
// not-coded macroblock.
#include <cstring>

#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec {

void StorePrediction(uint8_t* dstY, uint8_t* dstU, uint8_t* dstV, const uint8_t* y, const uint8_t* u,
                     const uint8_t* v, ptrdiff_t lumaStride, ptrdiff_t chromaStride, ptrdiff_t predLuma,
                     ptrdiff_t predChroma) {
  // Unrolled: most macroblocks of a still picture are copies (skipped
  // macroblocks come here too), and a loop costs more than the rows it moves.
#pragma GCC unroll 16
  for (int r = 0; r < 16; ++r) std::memcpy(dstY + r * lumaStride, y + r * predLuma, 16);
#pragma GCC unroll 8
  for (int r = 0; r < 8; ++r) {
    std::memcpy(dstU + r * chromaStride, u + r * predChroma, 8);
    std::memcpy(dstV + r * chromaStride, v + r * predChroma, 8);
  }
}

void VopDecoder::PredictInterMbSamples(const MacroblockMode& mode, const MbVectorSet& vectors, int col, int row,
                                       WholeSampleViews* views) {
  if (mode.fieldPrediction) {
    PredictFieldMb(mode, vectors, col, row);
  } else {
    PredictFromReference(*reference_, referencePlanes_, vectors, mode.fourMv, col, row, rounding_,
                         predictionY_.data(), predictionU_.data(), predictionV_.data(), views);
    // Overlapped compensation replaces the luma prediction.
    if (overlapped_) PredictLumaOverlapped(col, row);
  }
}

VopDecoder::PredictionSource VopDecoder::SourceOf(const WholeSampleViews& views, const FrameStore& ref,
                                                  const uint8_t* y, const uint8_t* u, const uint8_t* v) {
  PredictionSource s{y, u, v, 16, 8};
  if (views.y) {
    s.y = views.y;
    s.lumaPitch = ref.Stride(kPlaneY);
  }
  if (views.chroma[0]) {
    s.u = views.chroma[0];
    s.v = views.chroma[1];
    s.chromaPitch = ref.Stride(kPlaneU);
  }
  return s;
}

void VopDecoder::PredictPlainInterMb(const MacroblockMode& mode, const MbVectorSet& vectors, int col, int row,
                                     bool coded) {
  WholeSampleViews views;
  PredictInterMbSamples(mode, vectors, col, row, shapeVop_ || overlapped_ ? nullptr : &views);
  const PredictionSource p = SourceOf(views, *reference_, predictionY_.data(), predictionU_.data(), predictionV_.data());
  if (coded) {
    AddInterMbBlocks(mode, col, row, p.y, p.u, p.v, p.lumaPitch, p.chromaPitch);
    return;
  }
  const StorePlanes& to = currentPlanes_;
  StorePrediction(to.LumaAt(col, row), to.CbAt(col, row), to.CrAt(col, row), p.y, p.u, p.v, to.lumaStride,
                  to.chromaStride, p.lumaPitch, p.chromaPitch);
}

void VopDecoder::PredictInterMb(const MacroblockMode& mode, const MbVectorSet& vectors, int col, int row) {
  PredictInterMbSamples(mode, vectors, col, row);
  const StorePlanes& to = currentPlanes_;
  dsp_.addResidualMacroblock(to.LumaAt(col, row), to.CbAt(col, row), to.CrAt(col, row), predictionY_.data(),
                             residualY_.data(), predictionU_.data(), residualU_.data(), predictionV_.data(),
                             residualV_.data(), to.lumaStride, to.chromaStride);
}

void VopDecoder::CopySkippedMb(int col, int row) {
  const StorePlanes &to = currentPlanes_, &from = referencePlanes_;
  // The reference's macroblock is the prediction, read at its own pitches.
  StorePrediction(to.LumaAt(col, row), to.CbAt(col, row), to.CrAt(col, row), from.LumaAt(col, row),
                  from.CbAt(col, row), from.CrAt(col, row), to.lumaStride, to.chromaStride, from.lumaStride,
                  from.chromaStride);
}

}  // namespace mpeg4dec
