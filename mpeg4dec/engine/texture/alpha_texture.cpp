// Grey-scale alpha of layers with grey-scale shape: each macroblock that
// holds part of the object follows its texture with an alpha header and
// the alpha blocks (7-10, stored as 6-9) of its non-transparent luma
// blocks. Intra macroblocks code alpha like intra luma, with prediction
// from the neighbours' alpha blocks; the others predict alpha from the
// references' alpha planes with the macroblock's own vectors and keep the
// prediction, add a residual, or replace it with opaque.
#include <algorithm>
#include <cstring>

#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec {

namespace {

constexpr uint8_t kOpaqueAlpha = 255;

void FillAlpha(uint8_t* at, ptrdiff_t stride, uint8_t value) {
  for (int r = 0; r < 16; ++r) std::memset(at + r * stride, value, 16);
}

}  // namespace

uint8_t* VopDecoder::AlphaAt(int col, int row) const {
  return current_->Origin(kPlaneAlpha) + 16 * (row * current_->Stride(kPlaneAlpha) + col);
}

void VopDecoder::DecodeAlphaIntra(MacroblockMode& mode, int col, int row) {
  int32_t error = 0;
  DecodeAlphaMbHeaderIntra(*reader_, *tables_, mode.lumaStatus, mode.alpha, error);
  mode.alpha.quantiser = AlphaQuantiser(mode.quantiser, h_->vop.vop_alpha_quant, h_->vop.quant,
                                        h_->layer.no_gray_quant_update != 0, error);
  if (error || reader_->Overrun()) {
    Fail();
    return;
  }
  uint8_t* at = AlphaAt(col, row);
  const ptrdiff_t stride = current_->Stride(kPlaneAlpha);
  if (mode.alpha.coding == kAlphaAllOpaque) {
    FillAlpha(at, stride, kOpaqueAlpha);
    // Neighbours predict from an opaque block's DC as if it had been coded.
    const int32_t scaler = DcScaler(mode.alpha.quantiser, true);
    for (size_t b = 6; b < 10; ++b) {
      mode.predictors[b] = IntraPredictor{};
      mode.predictors[b].dc = RoundedDivide(2040, scaler) * scaler;
    }
    return;
  }
  const IntraNeighbourMbs around = IntraNeighboursOf(col, row);
  for (int b = 0; b < 4 && !vopError_; ++b) {
    if (mode.lumaStatus[static_cast<size_t>(b)] == kShapeTransparent) continue;
    DecodeIntraBlock(mode, around, 6 + b, at + 8 * (b & 1) + 8 * (b >> 1) * stride, stride);
  }
}

void VopDecoder::DecodeAlphaInter(MacroblockMode& mode, int col, int row) {
  int32_t error = 0;
  DecodeAlphaMbHeaderInter(*reader_, *tables_, mode.lumaStatus, mode.alpha, error);
  mode.alpha.quantiser = AlphaQuantiser(mode.quantiser, h_->vop.vop_alpha_quant, h_->vop.quant,
                                        h_->layer.no_gray_quant_update != 0, error);
  if (error || reader_->Overrun()) {
    Fail();
    return;
  }
  if (mode.alpha.coding == kAlphaAllOpaque) {
    FillAlpha(AlphaAt(col, row), current_->Stride(kPlaneAlpha), kOpaqueAlpha);
    return;
  }
  alphaResidual_.fill(0);
  if (mode.alpha.coding == kAlphaCoded) {
    // Alpha blocks travel like the luma ones, reversible codes included.
    const uint8_t* scan = h_->vop.alternate_vertical_scan_flag && !reversibleVlc_ ? ScanAlternateVertical : ScanZigzag;
    for (int b = 0; b < 4; ++b) {
      if (mode.lumaStatus[static_cast<size_t>(b)] == kShapeTransparent || !mode.BlockCoded(6 + b)) continue;
      levels_.fill(0);
      uint32_t positions = 0;
      if (!DecodeBlockCoefficients(0, scan, false, positions)) {
        Fail();
        return;
      }
      if (mpegQuant_) {
        dsp_.dequantMpegInter(coefficients_.data(), levels_.data(), mode.alpha.quantiser,
                              h_->layer.greyNonIntraMatrix.data());
        if (coefficients_[63] != 0) positions |= 63;  // mismatch control
      } else {
        dsp_.dequantH263Inter(coefficients_.data(), levels_.data(), mode.alpha.quantiser, nullptr);
      }
      IdctToResidual(dsp_, ExtentOfPositions(positions), coefficients_.data(),
                     alphaResidual_.data() + 8 * (b & 1) + 128 * (b >> 1), 16);
    }
  }
  StoreAlphaPrediction(col, row);
}

// The prediction plus the residual (zero unless coded), clipped, into the
// alpha plane.
void VopDecoder::StoreAlphaPrediction(int col, int row) {
  uint8_t* at = AlphaAt(col, row);
  const ptrdiff_t stride = current_->Stride(kPlaneAlpha);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) {
      const size_t i = static_cast<size_t>(16 * r + c);
      at[r * stride + c] = static_cast<uint8_t>(std::clamp(alphaPrediction_[i] + alphaResidual_[i], 0, 255));
    }
}

void VopDecoder::PredictAlpha(const FrameStore& ref, const MbVectorSet& vectors, bool fourMv, int col, int row,
                              int32_t rc, uint8_t* dst) {
  // A reference that never had alpha (nothing decoded into it yet) reads
  // as transparent.
  if (!ref.planes[kPlaneAlpha].HasSamples() || !ref.window.Valid()) {
    std::memset(dst, 0, 256);
    return;
  }
  PredictLumaPlane(ref, ref.Origin(kPlaneAlpha), ref.Stride(kPlaneAlpha), vectors, fourMv, col, row, rc, dst);
}

// P-VOP macroblocks (intra, inter and not coded alike) once their texture
// is in the picture.
void VopDecoder::DecodeAlphaOf(MacroblockMode& mode, const MbVectorSet& vectors, int col, int row) {
  if (!GreyScale() || vopError_ || mode.shapeStatus == kShapeTransparent) return;
  if (mode.Intra()) {
    DecodeAlphaIntra(mode, col, row);
    return;
  }
  PredictAlpha(*reference_, vectors, mode.fourMv, col, row, rounding_, alphaPrediction_.data());
  DecodeAlphaInter(mode, col, row);
}

// The alpha prediction of a B macroblock: the rule of its luma, on the
// alpha planes of the two references.
void VopDecoder::PredictAlphaB(const BMacroblock& b, int col, int row) {
  const bool fourBlocks = b.type == kBDirect && (b.fourMv || quarterSample_);
  if (b.UsesForward()) PredictAlpha(*reference_, b.forward, fourBlocks, col, row, 0, alphaPrediction_.data());
  if (!b.UsesBackward()) return;
  PredictAlpha(*future_, b.backward, fourBlocks, col, row, 0, alphaBackward_.data());
  if (!b.UsesForward()) {
    alphaPrediction_ = alphaBackward_;
    return;
  }
  for (size_t i = 0; i < 256; ++i)
    alphaPrediction_[i] = static_cast<uint8_t>((alphaPrediction_[i] + alphaBackward_[i] + 1) >> 1);
}

void VopDecoder::CopyNotCodedAlpha() {
  if (!current_->planes[kPlaneAlpha].HasSamples() || !reference_->planes[kPlaneAlpha].HasSamples() ||
      !reference_->window.Valid())
    return;
  const int rows = std::min(current_->window.Height(), reference_->window.Height());
  const size_t width = static_cast<size_t>(std::min(current_->window.Width(), reference_->window.Width()));
  for (int r = 0; r < rows; ++r)
    std::memcpy(current_->Origin(kPlaneAlpha) + r * current_->Stride(kPlaneAlpha),
                reference_->Origin(kPlaneAlpha) + r * reference_->Stride(kPlaneAlpha), width);
}

}  // namespace mpeg4dec
