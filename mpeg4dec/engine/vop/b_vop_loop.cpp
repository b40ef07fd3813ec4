// The macroblock loop of B-VOPs: macroblocks whose co-located macroblock of
// the future reference was not coded are copied from the past reference
// without reading a bit; the others read their header, vectors and texture
// and are predicted from one or both references.
#include "mpeg4dec/engine/marker_search.h"
#include "mpeg4dec/engine/store/shape_planes.h"
#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec {

void VopDecoder::DecodeBVop() {
  const int total = mbWidth_ * mbHeight_;
  const int markerLength =
      ResyncMarkerLength(codingType_, h_->vop.vop_fcode_forward, h_->vop.vop_fcode_backward, h_->layer.binaryOnly);
  for (int mb = 0; mb < total && !vopError_; ++mb) {
    const int col = mb % mbWidth_, row = mb / mbWidth_;
    // The vector predictors start from zero on every row.
    if (col == 0) bPredictors_ = {};
    // Shape VOPs read every macroblock's BAB, so a packet may start anywhere.
    const bool colocatedSkipped = !shapeVop_ && modes_[static_cast<size_t>(mb)].notCoded && !futureGmc_;
    // A packet of macroblocks all copied without bits is a header alone, so
    // several headers may stand before this macroblock (an encoder cutting
    // the picture into slices of rows leaves one per slice).
    while (!colocatedSkipped && mb > 0 && IsResyncMarkerNext(*reader_, markerLength)) {
      if (!StartBVideoPacket(mb)) return;
      bPredictors_ = {};
      if (shapeVop_) bab_.StartPacket(mb);
    }
    DecodeBMacroblock(col, row);
  }
  // So may the last packets.
  while (!vopError_ && !shapeVop_ && IsResyncMarkerNext(*reader_, markerLength)) StartBVideoPacket(total);
}

// Reads a packet header met before macroblock `mb` (or after the last one).
// The packet may have begun at macroblocks copied without bits; they are
// filed in it, as its macroblock_number says. Any other number, or one
// before the packet it follows, is damage.
bool VopDecoder::StartBVideoPacket(int mb) {
  int number = 0;
  ReadVideoPacketHeader(number);
  if (vopError_) return false;
  const int total = mbWidth_ * mbHeight_;
  bool consistent = number >= packetFirstMb_ && number <= mb && number < total && (!shapeVop_ || number == mb);
  for (int i = number; consistent && i < mb; ++i) consistent = modes_[static_cast<size_t>(i)].notCoded && !futureGmc_;
  if (!consistent) {
    Fail();
    return false;
  }
  ++packetNumber_;
  packetFirstMb_ = number;
  for (int i = number; i < mb; ++i) current_->macroblockInfo[static_cast<size_t>(i)].packet_number = packetNumber_;
  return true;
}

// B-VOPs are no reference: their babType grid never becomes the previous
// one, which stays the future reference's.
void VopDecoder::DecodeBVopWithShape() {
  shapeVop_ = true;
  if (!BeginShapeVop()) return;
  DecodeBVop();
}

// The BAB of a B macroblock (predicted from the future reference's shape)
// and its co-located macroblock there, clamped into that reference's grid;
// false when the macroblock is copied from the past reference without
// more bits: transparent, after damage, or with a not-coded co-located one.
bool VopDecoder::DecodeBShape(int col, int row, size_t& colocated) {
  int32_t error = 0;
  bab_.DecodeBabP(*reader_, error, col, row, ShapeMvCandidates{}, babResult_);
  if (error) Fail();
  TakeShapeStatus(bMode_, babResult_);
  predictionStatus_ = bMode_.lumaStatus;
  int32_t c = 0, r = 0;
  if (!ClampColocatedMb(col, row, WindowMbCols(*future_), WindowMbRows(*future_), c, r)) Fail();
  colocated = static_cast<size_t>(r * WindowMbCols(*future_) + c);
  if (vopError_ || bMode_.shapeStatus == kShapeTransparent) return false;
  return !(modes_[colocated].notCoded && !futureGmc_);
}

void VopDecoder::DecodeBMacroblock(int col, int row) {
  const size_t index = static_cast<size_t>(row * mbWidth_ + col);
  const size_t at = RecordIndex(index);
  MacroblockInfo& info = at == kNoRecord ? scratchInfo_ : current_->macroblockInfo[at];
  info.bits = 0;
  info.vector_bits = 0;
  info.ac_pred_flag = 0;
  info.packet_number = packetNumber_;
  MacroblockMode& mode = bMode_;
  mode.packetNumber = packetNumber_;
  BMacroblock& b = bMacroblock_;
  b.Clear();
  const int64_t start = reader_->BitsLeft();
  int64_t vectorBits = 0, textureStart = start;

  size_t colocated = index;
  bool copy = false;
  if (shapeVop_) {
    copy = !DecodeBShape(col, row, colocated);
  } else {
    copy = modes_[index].notCoded && !futureGmc_;
  }
  if (copy) {
    b.skipped = true;
    b.type = kBForward;
    mode.codingMode = kInter;
    mode.cbpc = mode.cbpy = 0;
    mode.fieldPrediction = 0;
    mode.quantiser = quant_;
    // The past reference's window may lie elsewhere in shape VOPs.
    if (shapeVop_) {
      PredictBMb(b, col, row, false);
    } else {
      // The store may hold these samples already (unchanged_macroblocks.h).
      if (!unchanged_.TargetHolds(index)) CopySkippedMb(col, row);
      unchanged_.Copied(index);
    }
    if (shapeVop_ && GreyScale()) {
      // Alpha too comes from the past reference, without an alpha header.
      alphaResidual_.fill(0);
      PredictAlphaB(b, col, row);
      StoreAlphaPrediction(col, row);
    }
  } else {
    if (!DecodeBMbHeader(mode, b)) return;
    const int64_t vectorStart = reader_->BitsLeft();
    DecodeBMvs(b, colocated);
    if (vopError_) return;
    textureStart = reader_->BitsLeft();
    vectorBits = vectorStart - textureStart;
    // Coded blocks are kept and added into the prediction.
    const bool residual = mode.cbpy != 0 || mode.cbpc != 0;
    if (residual && !DecodeInterMbBlocks(mode)) return;
    PredictBMb(b, col, row, residual);
    if (shapeVop_ && GreyScale()) {
      PredictAlphaB(b, col, row);
      DecodeAlphaInter(mode, col, row);
    }
  }
  if (reader_->Overrun()) Fail();
  if (vopError_) return;

  info.quantiser = mode.quantiser;
  info.cbp = mode.Cbp();
  info.type = BMacroblockTypeCode(b.type, b.fourMv, b.skipped);
  FillBMacroblockVectors(info, info.type, b.forward, b.backward);
  const int64_t end = reader_->BitsLeft();
  info.bits = static_cast<int32_t>(start - end);
  info.texture_bits = static_cast<int32_t>(textureStart - end);
  info.vector_bits = static_cast<int32_t>(vectorBits);
  if (at == kNoRecord) return;
  current_->sideRecords[at].quantiser = mode.quantiser;
  current_->quantisers[at] = static_cast<uint8_t>(mode.quantiser);
}

}  // namespace mpeg4dec
