// Overlapped block motion compensation of P-pictures (MPEG-4 layers with
// obmc_disable 0, H.263 advanced prediction). Each luma block blends the
// prediction of its own vector with those of the blocks above or below and
// left or right of it. The right neighbour's vectors follow in the stream
// after the macroblock's texture, so a row's residuals are kept and the row
// is predicted once its last macroblock is decoded.
#include <cstring>

#include "mpeg4dec/engine/dsp/overlapped_block.h"
#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec {

namespace {

constexpr size_t kResidualPerMb = 256 + 64 + 64;

}  // namespace

void VopDecoder::KeepOverlappedResidual(int col, bool coded) {
  const size_t need = static_cast<size_t>(mbWidth_) * kResidualPerMb;
  if (rowResidual_.size() != need) rowResidual_.assign(need, 0);
  int16_t* slot = rowResidual_.data() + static_cast<size_t>(col) * kResidualPerMb;
  if (!coded) {
    std::memset(slot, 0, kResidualPerMb * sizeof(int16_t));
    return;
  }
  std::memcpy(slot, residualY_.data(), 256 * sizeof(int16_t));
  std::memcpy(slot + 256, residualU_.data(), 64 * sizeof(int16_t));
  std::memcpy(slot + 320, residualV_.data(), 64 * sizeof(int16_t));
}

void VopDecoder::PredictOverlappedRow(int row) {
  for (int col = 0; col < mbWidth_; ++col) {
    const size_t index = static_cast<size_t>(row * mbWidth_ + col);
    const MacroblockMode& mode = modes_[index];
    if (mode.picture != pictureSerial_ || mode.Intra()) continue;
    const int16_t* slot = rowResidual_.data() + static_cast<size_t>(col) * kResidualPerMb;
    std::memcpy(residualY_.data(), slot, 256 * sizeof(int16_t));
    std::memcpy(residualU_.data(), slot + 256, 64 * sizeof(int16_t));
    std::memcpy(residualV_.data(), slot + 320, 64 * sizeof(int16_t));
    PredictInterMb(mode, vectors_[index], col, row);
  }
}

// The vector of block `block` (1-4) of the macroblock at (col, row), or
// `fallback` when that macroblock is outside the picture, intra, or not
// decoded in this picture.
MotionVector VopDecoder::OverlapVector(int col, int row, int block, const MotionVector& fallback) const {
  if (col < 0 || row < 0 || col >= mbWidth_ || row >= mbHeight_) return fallback;
  const size_t index = static_cast<size_t>(row * mbWidth_ + col);
  const MacroblockMode& n = modes_[index];
  if (n.picture != pictureSerial_ || n.Intra()) return fallback;
  return vectors_[index][static_cast<size_t>(block)];
}

void VopDecoder::PredictLumaOverlapped(int col, int row) {
  const FrameStore& ref = *reference_;
  const MbVectorSet& own = vectors_[static_cast<size_t>(row * mbWidth_ + col)];
  const uint8_t* origin = ref.Origin(kPlaneY);
  const ptrdiff_t stride = ref.Stride(kPlaneY);
  for (int b = 1; b <= 4; ++b) {
    const int cb = (b - 1) & 1, rb = (b - 1) >> 1;
    const MotionVector& cur = own[static_cast<size_t>(b)];
    MotionVector v[kObmcSources];
    v[kObmcCurrent] = cur;
    // Above and below: the block over it (in the macroblock above for the
    // top row); below the bottom row the block's own vector.
    v[kObmcAbove] = rb == 0 ? OverlapVector(col, row - 1, b + 2, cur) : own[static_cast<size_t>(b - 2)];
    v[kObmcBelow] = rb == 0 ? own[static_cast<size_t>(b + 2)] : cur;
    v[kObmcLeft] = cb == 0 ? OverlapVector(col - 1, row, b + 1, cur) : own[static_cast<size_t>(b - 1)];
    v[kObmcRight] = cb == 1 ? OverlapVector(col + 1, row, b - 1, cur) : own[static_cast<size_t>(b + 1)];
    ObmcSource sources[kObmcSources];
    const int32_t bx = 2 * (16 * col + 8 * cb), by = 2 * (16 * row + 8 * rb);
    for (int s = 0; s < kObmcSources; ++s) sources[s] = LocateObmcSource(origin, stride, bx + v[s].x, by + v[s].y, &bounds_);
    dsp_.obmcBlock8x8[rounding_ ? 1 : 0](predictionY_.data() + 8 * cb + 128 * rb, 16, sources, stride);
  }
}

}  // namespace mpeg4dec
