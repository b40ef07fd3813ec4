// The interlaced parts of the macroblock headers (dct_type,
// field_prediction, the field selectors) and the field vectors of P and B
// macroblocks.
#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec {

MotionVector FieldAverageMv(const MotionVector& top, const MotionVector& bottom) {
  // Half the sum, an odd quotient wherever the sum has a fraction.
  auto average = [](int32_t sum) { return ((sum & 3) ? (sum | 2) : sum) >> 1; };
  return {average(top.x + bottom.x), average(top.y + bottom.y)};
}

// With shape, a field-DCT macroblock codes texture in its field blocks:
// those holding part of the object carry texture and take the cbpy bits.
void VopDecoder::TakeFieldDctTransparency(MacroblockMode& mode) const {
  if (!shapeVop_) return;
  if (!mode.dctType) {
    mode.textureStatus = mode.lumaStatus;
    return;
  }
  mode.cbpy = RespreadCbpyOverFieldBlocks(mode.cbpy, mode.lumaStatus, mode.fieldBlockStatus);
  mode.textureStatus = mode.fieldBlockStatus;
}

void VopDecoder::ReadInterlacedModes(MacroblockMode& mode) {
  mode.dctType = mode.fieldPrediction = 0;
  if (!interlaced_) return;
  CoreBitReader& r = *reader_;
  if (mode.Intra()) {
    mode.dctType = static_cast<int32_t>(r.ReadBit());
    TakeFieldDctTransparency(mode);
    return;
  }
  // A macroblock without coded blocks has no transform to choose.
  if (mode.Cbp() != 0) mode.dctType = static_cast<int32_t>(r.ReadBit());
  TakeFieldDctTransparency(mode);
  // Four-vector and globally compensated macroblocks have no field vectors.
  if (mode.fourMv || mode.gmc) return;
  mode.fieldPrediction = static_cast<int32_t>(r.ReadBit());
  if (mode.fieldPrediction) {
    mode.forwardTopFieldRef = static_cast<int32_t>(r.ReadBit());
    mode.forwardBottomFieldRef = static_cast<int32_t>(r.ReadBit());
  }
}

// Each field codes its difference against the macroblock prediction, whose
// vertical component is taken at field scale (halved toward zero). The
// field vectors are kept at frame scale; the macroblock and block entries
// take their average for the neighbours' predictions.
void VopDecoder::DecodeFieldMvs(const MacroblockMode& mode, MbVectorSet& vectors, int col, int row) {
  const MotionVector p = PredictMv(0, col, row, vectors);
  const int32_t fieldPredictionY = p.y / 2;
  MotionVector field[2];
  for (MotionVector& v : field) {
    MotionVector d;
    if (!DecodeMvd(*reader_, tables_->mvd, forward_, d)) {
      Fail();
      return;
    }
    v = {WrapMv(p.x + d.x, p.x, forward_), 2 * WrapMv(fieldPredictionY + d.y, fieldPredictionY, forward_)};
  }
  const MotionVector average = FieldAverageMv(field[0], field[1]);
  for (size_t i = 0; i <= 4; ++i) vectors[i] = average;
  vectors[kTopFieldVector + static_cast<size_t>(mode.forwardTopFieldRef & 1)] = field[0];
  vectors[kBottomFieldVector + static_cast<size_t>(mode.forwardBottomFieldRef & 1)] = field[1];
}

void VopDecoder::ReadInterlacedBModes(MacroblockMode& mode, const BMacroblock& b, BitWindow& r) {
  if (!interlaced_) return;
  if (mode.Cbp() != 0) mode.dctType = static_cast<int32_t>(r.ReadBit());
  TakeFieldDctTransparency(mode);
  // Direct mode takes its field structure from the co-located macroblock.
  if (b.type == kBDirect) return;
  mode.fieldPrediction = static_cast<int32_t>(r.ReadBit());
  if (!mode.fieldPrediction) return;
  if (b.UsesForward()) {
    mode.forwardTopFieldRef = static_cast<int32_t>(r.ReadBit());
    mode.forwardBottomFieldRef = static_cast<int32_t>(r.ReadBit());
  }
  if (b.UsesBackward()) {
    mode.backwardTopFieldRef = static_cast<int32_t>(r.ReadBit());
    mode.backwardBottomFieldRef = static_cast<int32_t>(r.ReadBit());
  }
}

// Each field vector of a direction codes its difference against the last
// vector of that field (vertical halved to field scale) and becomes the
// next one's predictor.
void VopDecoder::DecodeBFieldMvs(BMacroblock& b) {
  auto decode = [&](int direction, const VectorCoding& coding, int32_t topRef, int32_t bottomRef,
                    MbVectorSet& out) {
    MotionVector field[2];
    for (int f = 0; f < 2; ++f) {
      MotionVector& predictor = bPredictors_[static_cast<size_t>(direction + 2 * f)];
      MotionVector d;
      if (!DecodeMvd(*reader_, tables_->mvd, coding, d)) {
        Fail();
        return;
      }
      const int32_t py = predictor.y / 2;
      predictor = {WrapMv(predictor.x + d.x, predictor.x, coding), 2 * WrapMv(py + d.y, py, coding)};
      field[f] = predictor;
    }
    out.fill(FieldAverageMv(field[0], field[1]));
    out[kTopFieldVector + static_cast<size_t>(topRef & 1)] = field[0];
    out[kBottomFieldVector + static_cast<size_t>(bottomRef & 1)] = field[1];
  };
  const MacroblockMode& m = bMode_;
  if (b.UsesForward()) decode(0, forward_, m.forwardTopFieldRef, m.forwardBottomFieldRef, b.forward);
  if (!vopError_ && b.UsesBackward()) decode(1, backward_, m.backwardTopFieldRef, m.backwardBottomFieldRef, b.backward);
}

}  // namespace mpeg4dec
