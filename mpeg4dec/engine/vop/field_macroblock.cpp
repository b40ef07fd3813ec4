// The interlaced parts of a macroblock header (dct_type, field_prediction,
// the field selectors) and the two vectors of a field-predicted P
// macroblock.
#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec {

MotionVector FieldAverageMv(const MotionVector& top, const MotionVector& bottom) {
  // Half the sum, an odd quotient wherever the sum has a fraction.
  auto average = [](int32_t sum) { return ((sum & 3) ? (sum | 2) : sum) >> 1; };
  return {average(top.x + bottom.x), average(top.y + bottom.y)};
}

void VopDecoder::ReadInterlacedModes(MacroblockMode& mode) {
  mode.dctType = mode.fieldPrediction = 0;
  if (!interlaced_) return;
  CoreBitReader& r = *reader_;
  if (mode.Intra()) {
    mode.dctType = static_cast<int32_t>(r.ReadBit());
    return;
  }
  // A macroblock without coded blocks has no transform to choose.
  if (mode.Cbp() != 0) mode.dctType = static_cast<int32_t>(r.ReadBit());
  if (mode.fourMv) return;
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
    int32_t dx = 0, dy = 0;
    if (!DecodeMvdComponent(*reader_, tables_->mvd, forward_, dx) ||
        !DecodeMvdComponent(*reader_, tables_->mvd, forward_, dy)) {
      Fail();
      return;
    }
    v = {WrapMv(p.x + dx, p.x, forward_), 2 * WrapMv(fieldPredictionY + dy, fieldPredictionY, forward_)};
  }
  const MotionVector average = FieldAverageMv(field[0], field[1]);
  for (size_t i = 0; i <= 4; ++i) vectors[i] = average;
  vectors[kTopFieldVector + static_cast<size_t>(mode.forwardTopFieldRef & 1)] = field[0];
  vectors[kBottomFieldVector + static_cast<size_t>(mode.forwardBottomFieldRef & 1)] = field[1];
}

}  // namespace mpeg4dec
