// The macroblock header of B-VOPs (modb, mb_type, cbpb, dbquant) and its
// vectors: forward and backward differences against the last vector of each
// direction, or the delta of direct mode.
#include <algorithm>

#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec {

// The whole header (at most 20 bits) is read from one window.
bool VopDecoder::DecodeBMbHeader(MacroblockMode& mode, BMacroblock& b) {
  mode.codingMode = kInter;
  mode.notCoded = mode.fourMv = false;
  mode.acPred = 0;
  mode.cbpc = mode.cbpy = 0;
  mode.quantiser = quant_;
  mode.dctType = mode.fieldPrediction = 0;
  BitWindow r(*reader_);
  if (r.ReadBit()) {
    // modb 1: direct with a zero delta and no texture.
    r.Commit(*reader_);
    b.skipped = true;
    b.type = kBDirect;
    return true;
  }
  const bool withCbp = r.ReadBit() == 0;
  const VlcEntry e = tables_->mbTypeB.entries[r.Peek(tables_->mbTypeB.bits)];
  r.Skip(e.length);
  const int type = e.value;
  if (e.value == kNoVlcCode || type < kBDirect || type > kBForward) {
    r.Commit(*reader_);
    Fail();
    return false;
  }
  b.type = type;
  if (withCbp) {
    // In shape VOPs only the blocks holding part of the object have a bit.
    const int blocks = shapeVop_ ? NonTransparentBlocks(mode.lumaStatus) : 4;
    const int cbpb = static_cast<int>(r.Read(blocks + 2));
    mode.cbpy = shapeVop_ ? SpreadCbpyOverBlocks(cbpb >> 2, mode.lumaStatus) : cbpb >> 2;
    mode.cbpc = cbpb & 3;
    // dbquant: "0" keeps the quantiser, "10" lowers it by 2, "11" raises it by 2.
    if (type != kBDirect && cbpb != 0 && r.ReadBit())
      quant_ = std::clamp(quant_ + (r.ReadBit() ? 2 : -2), 1, maxQuant_);
    mode.quantiser = quant_;
  }
  if (type != kBDirect) mode.codingMode = kInterQ;
  ReadInterlacedBModes(mode, b, r);
  r.Commit(*reader_);
  return true;
}

// `b` comes cleared (zero vectors).
void VopDecoder::DecodeBMvs(BMacroblock& b, size_t colocated) {
  if (b.type == kBDirect) {
    // The delta is coded like a vector difference of f_code 1.
    MotionVector delta{};
    if (!b.skipped && !DecodeMvd(*reader_, tables_->mvd, VectorCoding{}, delta)) {
      Fail();
      return;
    }
    DeriveDirectVectors(b, delta, colocated);
    return;
  }
  if (bMode_.fieldPrediction) {
    DecodeBFieldMvs(b);
    return;
  }
  auto decode = [&](const VectorCoding& coding, MotionVector& predictor, MbVectorSet& out) {
    MotionVector d;
    if (!DecodeMvd(*reader_, tables_->mvd, coding, d)) {
      Fail();
      return;
    }
    predictor = {WrapMv(predictor.x + d.x, predictor.x, coding), WrapMv(predictor.y + d.y, predictor.y, coding)};
    out.fill(predictor);
  };
  if (b.UsesForward()) decode(forward_, bPredictors_[0], b.forward);
  if (!vopError_ && b.UsesBackward()) decode(backward_, bPredictors_[1], b.backward);
  // A frame vector also predicts the next bottom field vector.
  if (b.UsesForward()) bPredictors_[2] = bPredictors_[0];
  if (b.UsesBackward()) bPredictors_[3] = bPredictors_[1];
}

}  // namespace mpeg4dec
