// Intra DC, DC/AC prediction, and the intra and inter blocks of a
// macroblock.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec {

namespace {

constexpr int32_t kMissingDc = 1024;
// intra_dc_vlc_thr: intra DC travels with the AC coefficients from this quantiser on.
constexpr int32_t kIntraDcThresholds[8] = {512, 13, 15, 17, 19, 21, 23, 0};

int16_t Saturate(int32_t v) { return static_cast<int16_t>(std::clamp(v, -2048, 2047)); }

}  // namespace

bool IntraDcWithAc(int32_t q, int32_t intraDcVlcThr) { return q >= kIntraDcThresholds[intraDcVlcThr & 7]; }

int32_t DcScaler(int32_t q, bool luma) {
  if (q <= 4) return 8;
  if (luma) return q <= 8 ? 2 * q : q <= 24 ? q + 8 : 2 * q - 16;
  return q <= 24 ? (q + 13) / 2 : q - 6;
}

int32_t VopDecoder::DecodeIntraDc(bool luma) {
  // dct_dc_size and the differential (and its marker) from one look.
  const VlcTable& table = luma ? tables_->dcSizeLum : tables_->dcSizeChrom;
  const uint64_t ahead = reader_->PeekBits64();
  const VlcEntry e = table.entries[static_cast<size_t>(ahead >> (64 - table.bits))];
  if (e.value == kNoVlcCode) {
    Fail();
    return 0;
  }
  const int size = e.value;
  if (size == 0) {
    reader_->SkipBits(e.length);
    return 0;
  }
  const auto code = static_cast<int32_t>((ahead << e.length) >> (64 - size));
  reader_->SkipBits(e.length + size + (size > 8 ? 1 : 0));
  return (code >> (size - 1)) ? code : code - (1 << size) + 1;
}

// The macroblocks around (col, row) whose blocks may predict its intra
// blocks: each inside the picture, intra, decoded in this picture and in the
// same video packet.
VopDecoder::IntraNeighbourMbs VopDecoder::IntraNeighboursOf(int col, int row) const {
  const MacroblockMode& self = modes_[static_cast<size_t>(row * mbWidth_ + col)];
  auto usable = [&](int c, int r) -> const MacroblockMode* {
    if (c < 0 || r < 0) return nullptr;
    const MacroblockMode& n = modes_[static_cast<size_t>(r * mbWidth_ + c)];
    // Only a neighbour of the same video packet predicts (sprite pieces give
    // the macroblocks of earlier pieces the piece's first packet).
    return n.picture == self.picture && n.Intra() && n.packetNumber == self.packetNumber ? &n : nullptr;
  };
  return {usable(col - 1, row), usable(col, row - 1), usable(col - 1, row - 1)};
}

// The intra neighbour of block `block` of macroblock `self` that lies
// (dcol, drow) blocks away (each -1 or 0), when it is an intra block of the
// same packet.
inline const IntraPredictor* VopDecoder::IntraNeighbour(const MacroblockMode& self, const IntraNeighbourMbs& around,
                                                 int block, int dcol, int drow, int32_t& quantiser) const {
  // Alpha blocks 6-9 lie like luma blocks 0-3 and predict from alpha blocks.
  const bool alpha = block >= 6;
  const int lumaBlock = alpha ? block - 6 : block;
  int bx = dcol, by = drow;
  if (lumaBlock < 4) bx += lumaBlock & 1, by += lumaBlock >> 1;
  // bx, by: -1 in the macroblock to the left or above, else in this one.
  const MacroblockMode* n = bx < 0 ? (by < 0 ? around.aboveLeft : around.left) : (by < 0 ? around.above : &self);
  if (!n) return nullptr;
  const int nblock = lumaBlock < 4 ? (bx & 1) + 2 * (by & 1) : lumaBlock;
  // A transparent block decoded nothing to predict from.
  if (shapeVop_ && (n->shapeStatus == kShapeTransparent ||
                    (nblock < 4 && n->textureStatus[static_cast<size_t>(nblock)] == kShapeTransparent)))
    return nullptr;
  quantiser = alpha ? n->alpha.quantiser : n->quantiser;
  return &n->predictors[static_cast<size_t>(alpha ? nblock + 6 : nblock)];
}

// The dequantised block of a level block holding nothing but its DC.
void VopDecoder::DequantDcOnly(int32_t dcScaler) {
  dsp_.clearCoefficientBlock(coefficients_.data(), sizeof coefficients_);
  coefficients_[0] = SaturatedIntraDc(levels_[0], dcScaler);
}

void VopDecoder::DecodeIntraBlock(MacroblockMode& mode, const IntraNeighbourMbs& around, int block, uint8_t* dest,
                                  ptrdiff_t stride) {
  // Alpha blocks (6-9) decode like luma with the alpha quantiser, ac
  // prediction flag and matrix, their DC always with the DC size code.
  const bool alpha = block >= 6;
  const bool luma = block < 4 || alpha;
  const int32_t q = alpha ? mode.alpha.quantiser : mode.quantiser;
  const int32_t acPred = alpha ? mode.alpha.acPred : mode.acPred;
  IntraPredictor& record = mode.predictors[static_cast<size_t>(block)];
  // The raster positions that may hold a coefficient besides the DC.
  uint32_t positions = 0;

  if (advancedIntra_) {
    dsp_.clearCoefficientBlock(levels_.data(), sizeof levels_);
    if (!DecodeAdvancedIntraBlock(mode, around, block, positions)) return;
  } else if (shortHeader_) {
    dsp_.clearCoefficientBlock(levels_.data(), sizeof levels_);
    const int32_t dc = static_cast<int32_t>(reader_->ReadBits(8));
    levels_[0] = static_cast<int16_t>(dc == 255 ? 128 : dc);
    if (mode.BlockCoded(block) && !DecodeCoefficients(1, ScanZigzag, false, positions)) {
      Fail();
      return;
    }
    if (positions == 0) DequantDcOnly(8);
    else dsp_.dequantH263Intra(coefficients_.data(), levels_.data(), q, 8, nullptr);
  } else {
    const bool dcWithAc = !alpha && IntraDcWithAc(q, h_->vop.intra_dc_vlc_thr);
    int start = 0;
    int16_t dcLevel = 0;
    if (!dcWithAc) {
      dcLevel = partitionDc_ && !alpha ? partitionDc_[block] : static_cast<int16_t>(DecodeIntraDc(luma));
      start = 1;
    }
    // Direction: from above when the left and above-left DCs differ less
    // than the above-left and above ones, else from the left.
    int32_t qLeft = q, qAboveLeft = q, qAbove = q;
    const IntraPredictor* left = IntraNeighbour(mode, around, block, -1, 0, qLeft);
    const IntraPredictor* aboveLeft = IntraNeighbour(mode, around, block, -1, -1, qAboveLeft);
    const IntraPredictor* above = IntraNeighbour(mode, around, block, 0, -1, qAbove);
    const int32_t a = left ? left->dc : kMissingDc, b = aboveLeft ? aboveLeft->dc : kMissingDc,
                  c = above ? above->dc : kMissingDc;
    const bool fromAbove = std::abs(a - b) < std::abs(b - c);
    const IntraPredictor* predictor = fromAbove ? above : left;
    const int32_t qPredictor = fromAbove ? qAbove : qLeft;
    const uint8_t* scan = ScanZigzag;
    if (h_->vop.alternate_vertical_scan_flag && !dataPartitioned_) scan = ScanAlternateVertical;
    else if (acPred) scan = fromAbove ? ScanAlternateHorizontal : ScanAlternateVertical;
    const bool coded = mode.BlockCoded(block);
    const int32_t scaler = DcScaler(q, luma);
    if (!coded && !(acPred && predictor)) {
      // Nothing but the DC (the commonest intra block): no level block.
      const int16_t dc = Saturate(dcLevel + RoundedDivide(predictor ? predictor->dc : kMissingDc, scaler));
      record.row = {};
      record.column = {};
      dsp_.clearCoefficientBlock(coefficients_.data(), sizeof coefficients_);
      coefficients_[0] = SaturatedIntraDc(dc, scaler);
      record.dc = coefficients_[0];
      dsp_.idctDcStoreClamped(coefficients_.data(), dest, stride);
      return;
    }
    dsp_.clearCoefficientBlock(levels_.data(), sizeof levels_);
    levels_[0] = dcLevel;
    if (coded && !DecodeBlockCoefficients(start, scan, true, positions)) {
      Fail();
      return;
    }
    levels_[0] = Saturate(levels_[0] + RoundedDivide(predictor ? predictor->dc : kMissingDc, scaler));
    if (acPred && predictor) {
      positions |= fromAbove ? 7 : 56;  // the first row, or the first column
      for (int i = 1; i < 8; ++i) {
        const int index = fromAbove ? i : 8 * i;
        const int32_t p = fromAbove ? predictor->row[static_cast<size_t>(i - 1)] : predictor->column[static_cast<size_t>(i - 1)];
        levels_[static_cast<size_t>(index)] =
            Saturate(levels_[static_cast<size_t>(index)] + (qPredictor == q ? p : RoundedDivide(qPredictor * p, q)));
      }
    }
    std::memcpy(record.row.data(), &levels_[1], sizeof record.row);
    record.column = {levels_[8], levels_[16], levels_[24], levels_[32], levels_[40], levels_[48], levels_[56]};
    const uint8_t* matrix = alpha ? h_->layer.greyIntraMatrix.data() : h_->layer.intraMatrix.data();
    if (positions == 0) DequantDcOnly(scaler);
    else if (mpegQuant_) dsp_.dequantMpegIntra(coefficients_.data(), levels_.data(), q, scaler, matrix);
    else dsp_.dequantH263Intra(coefficients_.data(), levels_.data(), q, scaler, nullptr);
  }
  record.dc = coefficients_[0];
  IdctToSamples(dsp_, ExtentOfPositions(positions), coefficients_.data(), dest, stride);
}

// Advanced intra coding of short-header pictures: the DC travels with the
// coefficients, every level is scaled by 2Q, and the prediction named by the
// macroblock's INTRA_MODE (0 DC only, 1 from above, 2 from the left) is added
// to the dequantised values.
bool VopDecoder::DecodeAdvancedIntraBlock(MacroblockMode& mode, const IntraNeighbourMbs& around, int block,
                                          uint32_t& positions) {
  const int32_t q = mode.quantiser;
  const int32_t intraMode = mode.acPred;
  const uint8_t* scan = intraMode == 1 ? ScanAlternateHorizontal : intraMode == 2 ? ScanAlternateVertical : ScanZigzag;
  if (mode.BlockCoded(block) && !DecodeCoefficients(0, scan, true, positions)) {
    Fail();
    return false;
  }
  for (size_t i = 0; i < 64; ++i) coefficients_[i] = Saturate(2 * q * levels_[i]);
  int32_t qLeft = q, qAbove = q;
  const IntraPredictor* left = IntraNeighbour(mode, around, block, -1, 0, qLeft);
  const IntraPredictor* above = IntraNeighbour(mode, around, block, 0, -1, qAbove);
  int32_t dc = coefficients_[0];
  if (intraMode == 0) {
    const int32_t predicted = left && above ? (left->dc + above->dc) / 2 : left ? left->dc : above ? above->dc : kMissingDc;
    dc += predicted;
    dc |= 1;
  } else {
    const IntraPredictor* predictor = intraMode == 1 ? above : left;
    dc += predictor ? predictor->dc : kMissingDc;
    dc |= 1;
    if (predictor) {
      positions |= intraMode == 1 ? 7 : 56;  // the first row, or the first column
      for (int i = 1; i < 8; ++i) {
        const size_t index = static_cast<size_t>(intraMode == 1 ? i : 8 * i);
        const int32_t p = intraMode == 1 ? predictor->row[static_cast<size_t>(i - 1)] : predictor->column[static_cast<size_t>(i - 1)];
        coefficients_[index] = Saturate(coefficients_[index] + p);
      }
    }
  }
  coefficients_[0] = static_cast<int16_t>(std::clamp(dc, 0, 2047));
  IntraPredictor& record = mode.predictors[static_cast<size_t>(block)];
  for (int i = 1; i < 8; ++i) {
    record.row[static_cast<size_t>(i - 1)] = coefficients_[static_cast<size_t>(i)];
    record.column[static_cast<size_t>(i - 1)] = coefficients_[static_cast<size_t>(8 * i)];
  }
  return true;
}

void VopDecoder::DecodeIntraMbTexture(MacroblockMode& mode, int col, int row) {
  if (mode.quantiser <= 0) {
    Fail();
    return;
  }
  const StorePlanes& to = currentPlanes_;
  const ptrdiff_t ls = to.lumaStride, cs = to.chromaStride;
  uint8_t* y = to.LumaAt(col, row);
  // Field DCT: the upper blocks hold the top field's rows, the lower ones the bottom field's.
  const ptrdiff_t blockStride = mode.dctType ? 2 * ls : ls, lowerBlocks = mode.dctType ? ls : 8 * ls;
  const IntraNeighbourMbs around = IntraNeighboursOf(col, row);
  for (int b = 0; b < 4 && !vopError_; ++b) {
    // Transparent blocks of a shape VOP carry no texture, not even a DC.
    if (mode.textureStatus[static_cast<size_t>(b)] == kShapeTransparent) continue;
    DecodeIntraBlock(mode, around, b, y + 8 * (b & 1) + (b >> 1) * lowerBlocks, blockStride);
  }
  if (!vopError_) DecodeIntraBlock(mode, around, 4, to.CbAt(col, row), cs);
  if (!vopError_) DecodeIntraBlock(mode, around, 5, to.CrAt(col, row), cs);
}

// The next inter block of a macroblock, decoded and dequantised into
// `coefficients` (raster order); false on a block that does not decode.
bool VopDecoder::DecodeInterBlock(const MacroblockMode& mode, int16_t* coefficients, bool zeroed,
                                  IdctExtent& extent) {
  // Reversible VLC blocks always use the zigzag scan.
  const uint8_t* scan = h_->vop.alternate_vertical_scan_flag && !reversibleVlc_ ? ScanAlternateVertical : ScanZigzag;
  const int64_t begin = reader_->BitPosition();
  uint32_t positions = 0;
  // H.263 levels are dequantised as they are read; MPEG ones (whose
  // mismatch control needs the whole block) and reversible ones after.
  const bool dequantOnTheWay = !mpegQuant_ && !reversibleVlc_;
  int16_t* target = dequantOnTheWay ? coefficients : levels_.data();
  if (!dequantOnTheWay || !zeroed) dsp_.clearCoefficientBlock(target, sizeof levels_);
  bool ok = dequantOnTheWay ? DecodeH263InterCoefficients(scan, false, mode.quantiser, coefficients, positions)
                            : DecodeBlockCoefficients(0, scan, false, positions);
  if (!ok && shortHeader_ && alternativeInterVlc_) {
    // The alternative inter VLC lets an inter block use the intra table:
    // a block the inter table cannot hold decodes again with it.
    reader_->SeekToBit(begin);
    dsp_.clearCoefficientBlock(target, sizeof levels_);
    positions = 0;
    ok = dequantOnTheWay ? DecodeH263InterCoefficients(scan, true, mode.quantiser, coefficients, positions)
                         : DecodeCoefficients(0, scan, true, positions);
  }
  if (!ok) return false;
  if (mpegQuant_) {
    dsp_.dequantMpegInter(coefficients, levels_.data(), mode.quantiser, h_->layer.nonIntraMatrix.data());
    // Mismatch control may have set the last coefficient.
    if (coefficients[63] != 0) positions |= 63;
  } else if (!dequantOnTheWay) {
    dsp_.dequantH263Inter(coefficients, levels_.data(), mode.quantiser, nullptr);
  }
  extent = ExtentOfPositions(positions);
  return true;
}

void VopDecoder::DecodeInterMbTexture(const MacroblockMode& mode) {
  for (int b = 0; b < 6 && !vopError_; ++b) {
    // Field DCT residual blocks interleave their rows like the intra ones.
    const ptrdiff_t lowerBlocks = mode.dctType ? 16 : 128;
    int16_t* dest = b < 4 ? residualY_.data() + 8 * (b & 1) + lowerBlocks * (b >> 1) : b == 4 ? residualU_.data() : residualV_.data();
    const ptrdiff_t stride = b < 4 ? (mode.dctType ? 32 : 16) : 8;
    if (!mode.BlockCoded(b)) {
      for (int r = 0; r < 8; ++r) std::memset(dest + r * stride, 0, 8 * sizeof(int16_t));
      continue;
    }
    IdctExtent extent;
    if (!DecodeInterBlock(mode, coefficients_.data(), false, extent)) {
      Fail();
      return;
    }
    IdctToResidual(dsp_, extent, coefficients_.data(), dest, stride);
  }
}

bool VopDecoder::DecodeInterMbBlocks(const MacroblockMode& mode) {
  const uint8_t* scan = h_->vop.alternate_vertical_scan_flag ? ScanAlternateVertical : ScanZigzag;
  // Zeros again where each coded block's last use left anything: a
  // DC-only block's store only read the DC.
  for (int b = 0; b < 6; ++b) {
    if (!mode.BlockCoded(b)) continue;
    int16_t* block = interBlocks_[static_cast<size_t>(b)].data();
    if (interExtents_[static_cast<size_t>(b)] == IdctExtent::DcOnly) block[0] = 0;
    else dsp_.clearCoefficientBlock(block, sizeof interBlocks_[0]);
  }
  // The common blocks, H.263 levels with one table, decode in one go;
  // DecodeInterBlock takes the others one by one.
  const bool h263Levels = !mpegQuant_ && !reversibleVlc_ && !(shortHeader_ && alternativeInterVlc_);
  if (h263Levels) {
    if (DecodeH263InterMbCoefficients(mode, scan)) return true;
    Fail();
    return false;
  }
  for (int b = 0; b < 6; ++b) {
    if (!mode.BlockCoded(b)) continue;
    IdctExtent& extent = interExtents_[static_cast<size_t>(b)];
    if (!DecodeInterBlock(mode, interBlocks_[static_cast<size_t>(b)].data(), true, extent)) {
      extent = IdctExtent::Full;
      Fail();
      return false;
    }
  }
  return true;
}

namespace {

// Rows of the prediction into the picture, unrolled: a loop costs more than
// the rows it moves.
template <size_t kWidth, int kRows>
inline void CopyRows(const uint8_t* pred, ptrdiff_t predStride, uint8_t* dst, ptrdiff_t stride) {
#pragma GCC unroll 16
  for (int r = 0; r < kRows; ++r) std::memcpy(dst + r * stride, pred + r * predStride, kWidth);
}

// One block of an inter macroblock into the picture: its kept coefficients
// added to the prediction, or the prediction as it is when not coded (and
// not already there).
inline void AddOrCopyBlock(const DspTable& dsp, bool coded, IdctExtent extent, int16_t* block, const uint8_t* pred,
                           ptrdiff_t predStride, uint8_t* dst, ptrdiff_t stride) {
  if (coded) {
    IdctAddToPrediction(dsp, extent, block, pred, predStride, dst, stride);
  } else if (pred != dst) {
    CopyRows<8, 8>(pred, predStride, dst, stride);
  }
}

}  // namespace

void VopDecoder::AddInterMbBlocks(const MacroblockMode& mode, int col, int row, const uint8_t* predY,
                                  const uint8_t* predU, const uint8_t* predV, ptrdiff_t predLumaStride,
                                  ptrdiff_t predChromaStride) {
  const StorePlanes& to = currentPlanes_;
  const ptrdiff_t ls = to.lumaStride, cs = to.chromaStride;
  uint8_t* y = to.LumaAt(col, row);
  uint8_t* u = to.CbAt(col, row);
  uint8_t* v = to.CrAt(col, row);
  // Field DCT: the upper blocks hold the top field's rows, the lower ones
  // the bottom field's, in the prediction as in the picture.
  const int rowStep = mode.dctType ? 2 : 1, lowerRows = mode.dctType ? 1 : 8;
  const ptrdiff_t ps = rowStep * predLumaStride, ds = rowStep * ls;
  const uint8_t* predLower = predY + lowerRows * predLumaStride;
  uint8_t* lower = y + lowerRows * ls;
  const auto block = [&](int b) { return interBlocks_[static_cast<size_t>(b)].data(); };
  const auto extent = [&](int b) { return interExtents_[static_cast<size_t>(b)]; };
  if (mode.cbpy == 0) {
    // No luma block coded (most of them): the luma prediction whole, in
    // either DCT layout.
    if (predY != y) CopyRows<16, 16>(predY, predLumaStride, y, ls);
  } else {
    AddOrCopyBlock(dsp_, mode.BlockCoded(0), extent(0), block(0), predY, ps, y, ds);
    AddOrCopyBlock(dsp_, mode.BlockCoded(1), extent(1), block(1), predY + 8, ps, y + 8, ds);
    AddOrCopyBlock(dsp_, mode.BlockCoded(2), extent(2), block(2), predLower, ps, lower, ds);
    AddOrCopyBlock(dsp_, mode.BlockCoded(3), extent(3), block(3), predLower + 8, ps, lower + 8, ds);
  }
  AddOrCopyBlock(dsp_, mode.BlockCoded(4), extent(4), block(4), predU, predChromaStride, u, cs);
  AddOrCopyBlock(dsp_, mode.BlockCoded(5), extent(5), block(5), predV, predChromaStride, v, cs);
}

}  // namespace mpeg4dec
