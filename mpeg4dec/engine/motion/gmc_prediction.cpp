// Global motion compensation of the macroblocks of S-VOPs: the warped
// prediction from the reference, and the vector a warped macroblock leaves
// for its neighbours' prediction and for direct mode.
#include <algorithm>
#include <cstring>

#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec {

namespace {

// The vector of a warped macroblock from the sum of its 256 displacements
// (1/s sample): their average in vector units, rounded half away from zero.
// Truncating by 256 first changes nothing: floor(floor(a / 256) / s + 1/2)
// is floor(a / (256 s) + 1/2) for whole s.
int32_t AverageDisplacement(int64_t sum, bool quarterSample, int32_t s) {
  const int64_t scaled = sum * (quarterSample ? 4 : 2) / 256;
  const int64_t magnitude = (std::abs(scaled) + s / 2) / s;
  return static_cast<int32_t>(scaled < 0 ? -magnitude : magnitude);
}

}  // namespace

void VopDecoder::PredictGmcMacroblock(MbVectorSet& vectors, int col, int row) {
  const GmcParameters& g = h_->vop.gmc;
  const ptrdiff_t ls = current_->Stride(kPlaneY), cs = current_->Stride(kPlaneU);
  // The kernels step through destination and reference with one stride.
  if (reference_->Stride(kPlaneY) != ls || reference_->Stride(kPlaneU) != cs || g.points < 0 || g.points > 3) {
    Fail();
    return;
  }
  const auto points = static_cast<size_t>(g.points);
  int64_t sumX = 0, sumY = 0;
  dsp_.gmcLuma[points](current_->Origin(kPlaneY) + 16 * (row * ls + col), 16, reference_->Origin(kPlaneY), ls, 16 * col,
                       16 * row, g, rounding_, &sumX, &sumY);
  for (int plane : {kPlaneU, kPlaneV})
    dsp_.gmcChroma[points](current_->Origin(plane) + 8 * (row * cs + col), 8, reference_->Origin(plane), cs, 8 * col,
                           8 * row, g, rounding_);
  const int32_t x = AverageDisplacement(sumX, quarterSample_, g.s);
  const int32_t y = AverageDisplacement(sumY, quarterSample_, g.s);
  // Limited to the vector range, not wrapped: a warp beyond the range still
  // points the neighbours' predictions the way the picture moves.
  auto limit = [&](int32_t v) { return std::clamp(v, -forward_.range, forward_.range - 1); };
  vectors.fill(MotionVector{limit(x), limit(y)});
}

void VopDecoder::AddResidualInPicture(int col, int row) {
  const ptrdiff_t ls = current_->Stride(kPlaneY), cs = current_->Stride(kPlaneU);
  uint8_t* y = current_->Origin(kPlaneY) + 16 * (row * ls + col);
  uint8_t* u = current_->Origin(kPlaneU) + 8 * (row * cs + col);
  uint8_t* v = current_->Origin(kPlaneV) + 8 * (row * cs + col);
  for (int r = 0; r < 16; ++r) std::memcpy(predictionY_.data() + 16 * r, y + r * ls, 16);
  for (int r = 0; r < 8; ++r) {
    std::memcpy(predictionU_.data() + 8 * r, u + r * cs, 8);
    std::memcpy(predictionV_.data() + 8 * r, v + r * cs, 8);
  }
  dsp_.addResidualMacroblock(y, u, v, predictionY_.data(), residualY_.data(), predictionU_.data(), residualU_.data(),
                             predictionV_.data(), residualV_.data(), ls, cs);
}

}  // namespace mpeg4dec
