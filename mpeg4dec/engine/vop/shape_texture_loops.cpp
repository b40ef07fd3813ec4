// I- and P-VOPs of layers with binary shape and texture: each macroblock's
// binary alpha block comes first; a transparent macroblock carries nothing
// more, the others their header, vectors and the texture of the blocks that
// hold part of the object. Every macroblock is padded as soon as it is done,
// so the finished VOP can serve as a reference.
#include <algorithm>
#include <array>
#include <cstring>

#include "mpeg4dec/engine/marker_search.h"
#include "mpeg4dec/engine/shape/chroma_shape.h"
#include "mpeg4dec/engine/store/shape_planes.h"
#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec {

namespace {

constexpr int32_t kI = 0;
constexpr uint8_t kPaddingGrey = 128;

}  // namespace

void VopDecoder::DecodeIntraVopWithShape() {
  if (spritePieces_) DecodeIntraSpritePiece();
  else DecodeShapeTextureMacroblocks();
}

void VopDecoder::DecodePVopWithShape() {
  if (spritePieces_) DecodeUpdateSpritePiece();
  else DecodeShapeTextureMacroblocks();
}

void VopDecoder::DecodeIVopWithShapePartitioned() {
  if (!BeginShapeTextureVop()) return;
  DecodeIVopPartitioned();
  // Whatever damage left undecoded is padded all the same.
  PadShapeMacroblocksUpTo(mbWidth_ * mbHeight_);
  bab_.EndVop();
}

void VopDecoder::DecodePVopWithShapePartitioned() {
  if (!BeginShapeTextureVop()) return;
  DecodePVopPartitioned();
  PadShapeMacroblocksUpTo(mbWidth_ * mbHeight_);
  bab_.EndVop();
}

void VopDecoder::TakeShapeStatus(MacroblockMode& mode, const BabResult& bab) const {
  mode.shapeStatus = bab.status;
  for (size_t b = 0; b < 4; ++b) {
    mode.lumaStatus[b] = bab.blockStatus[b];
    mode.fieldBlockStatus[b] = interlaced_ ? bab.fieldBlockStatus[b] : bab.blockStatus[b];
  }
  mode.textureStatus = mode.lumaStatus;
}

// Nothing of the object here: no header, no texture; padding fills it.
void VopDecoder::MarkTransparent(MacroblockMode& mode) const {
  mode.codingMode = codingType_ == kI ? kIntra : kInter;
  // Not "not coded": a B-VOP's macroblock over it still codes its own texture.
  mode.notCoded = false;
  mode.fourMv = mode.gmc = false;
  mode.cbpc = mode.cbpy = mode.acPred = mode.dctType = mode.fieldPrediction = 0;
  mode.quantiser = quant_;
}

bool VopDecoder::DecodePartitionedBab(size_t index, int col, int row) {
  int32_t error = 0;
  if (codingType_ == kI) bab_.DecodeBabI(*reader_, error, col, row, babResult_);
  else bab_.DecodeBabP(*reader_, error, col, row, TextureVectorCandidates(col, row), babResult_);
  if (error) Fail();
  MacroblockMode& mode = modes_[index];
  TakeShapeStatus(mode, babResult_);
  PartitionedMb& p = partitioned_[index];
  p.transparent = mode.shapeStatus == kShapeTransparent;
  p.skipped = false;
  p.vectorBits = p.dcBits = 0;
  p.dc.fill(0);
  if (!p.transparent) return true;
  MarkTransparent(mode);
  return false;
}

// A neighbour's vector predicts only when its macroblock holds part of the
// object, and (for block-wise prediction) so does the block.
bool VopDecoder::MvCandidateValid(int index, int block, bool blockWise) const {
  const MacroblockMode& n = modes_[static_cast<size_t>(index)];
  if (n.picture != pictureSerial_ || n.shapeStatus == kShapeTransparent) return false;
  return !blockWise || n.lumaStatus[static_cast<size_t>(block - 1)] != kShapeTransparent;
}

// The texture vectors the shape vector falls back on: block 2 of the left,
// block 3 of the above and above-right macroblock, each when it lies in the
// packet, is inter coded and holds a vector.
ShapeMvCandidates VopDecoder::TextureVectorCandidates(int col, int row) const {
  static constexpr int kAt[3][3] = {{-1, 0, 2}, {0, -1, 3}, {1, -1, 3}};
  ShapeMvCandidates out;
  for (size_t i = 0; i < 3; ++i) {
    const int c = col + kAt[i][0], r = row + kAt[i][1];
    if (c < 0 || c >= mbWidth_ || r < 0) continue;
    const int index = r * mbWidth_ + c;
    if (index < packetFirstMb_ || modes_[static_cast<size_t>(index)].Intra() || !MvCandidateValid(index, kAt[i][2], true))
      continue;
    out.vectors[i] = vectors_[static_cast<size_t>(index)][static_cast<size_t>(kAt[i][2])];
    out.valid[i] = true;
  }
  return out;
}

void VopDecoder::DecodeInterMvsShape(const MacroblockMode& mode, MbVectorSet& vectors, int col, int row) {
  if (mode.notCoded || mode.Intra()) {
    vectors.fill(MotionVector{});
    return;
  }
  DecodeInterMvs(mode, vectors, col, row);
}

// Four-vector chroma counts only the blocks holding part of the object.
void VopDecoder::PredictShapeInterMb(const MacroblockMode& mode, const MbVectorSet& vectors, int col, int row) {
  predictionStatus_ = mode.lumaStatus;
  PredictInterMb(mode, vectors, col, row);
}

void VopDecoder::DecodeShapeMacroblock(int col, int row) {
  const size_t index = static_cast<size_t>(row * mbWidth_ + col);
  MacroblockMode& mode = modes_[index];
  StartMacroblock(index);
  const int64_t start = reader_->BitsLeft();
  int32_t error = 0;
  if (codingType_ == kI) bab_.DecodeBabI(*reader_, error, col, row, babResult_);
  else bab_.DecodeBabP(*reader_, error, col, row, TextureVectorCandidates(col, row), babResult_);
  if (error || reader_->Overrun()) Fail();
  TakeShapeStatus(mode, babResult_);
  DecodeShapeMacroblockTexture(col, row, start);
}

void VopDecoder::DecodeShapeMacroblockTexture(int col, int row, int64_t start) {
  const size_t index = static_cast<size_t>(row * mbWidth_ + col);
  MacroblockMode& mode = modes_[index];
  MbVectorSet& vectors = vectors_[index];
  int64_t textureStart = reader_->BitsLeft(), vectorBits = 0;
  bool skipped = false;
  if (vopError_ || mode.shapeStatus == kShapeTransparent) {
    MarkTransparent(mode);
  } else if (codingType_ == kI) {
    DecodeIntraMbHeader(mode);
    textureStart = reader_->BitsLeft();
    if (!vopError_) DecodeIntraMbTexture(mode, col, row);
  } else if (!DecodeInterMbHeader(mode)) {
    skipped = true;
    residualY_.fill(0);
    residualU_.fill(0);
    residualV_.fill(0);
    PredictInterMb(mode, vectors, col, row);
  } else if (!vopError_ && mode.Intra()) {
    textureStart = reader_->BitsLeft();
    DecodeIntraMbTexture(mode, col, row);
  } else if (!vopError_) {
    const int64_t vectorStart = reader_->BitsLeft();
    DecodeInterMvsShape(mode, vectors, col, row);
    textureStart = reader_->BitsLeft();
    vectorBits = vectorStart - textureStart;
    if (!vopError_) DecodeInterMbTexture(mode);
    if (!vopError_) PredictShapeInterMb(mode, vectors, col, row);
  }
  DecodeAlphaOf(mode, vectors, col, row);
  if (reader_->Overrun()) Fail();
  const int64_t end = reader_->BitsLeft();
  RecordMacroblock(index, skipped, start - end, textureStart - end, vectorBits);
}

// Sets up the shape planes, the window's distance from the reference's and
// the padding of a VOP with shape and texture; false (vopError) when the
// VOP's window cannot be had.
bool VopDecoder::BeginShapeTextureVop() {
  shapeVop_ = true;
  if (!BeginShapeVop()) return false;
  const FrameStore& target = *current_;
  padding_.assign(static_cast<size_t>(mbWidth_ * mbHeight_), MacroblockPadding{});
  const ShapePlaneView shape = ShapeWindowView(target);
  ShapePaddingPlanes planes;
  planes.y = target.Origin(kPlaneY);
  planes.u = target.Origin(kPlaneU);
  planes.v = target.Origin(kPlaneV);
  planes.shape = shape.data;
  planes.lumaStride = target.Stride(kPlaneY);
  planes.chromaStride = target.Stride(kPlaneU);
  planes.shapeStride = shape.stride;
  planes.mbWidth = mbWidth_;
  planes.mbHeight = mbHeight_;
  planes.grey = kPaddingGrey;
  // Grey-scale alpha is padded like luma.
  if (GreyScale()) planes.alpha = target.Origin(kPlaneAlpha);
  padder_.emplace(planes, padding_.data());
  paddedUpTo_ = 0;
  return true;
}

void VopDecoder::PadShapeMacroblocksUpTo(int end) {
  // Interlaced VOPs are padded field by field once every macroblock is in.
  if (interlaced_) {
    if (end >= mbWidth_ * mbHeight_ && paddedUpTo_ < end) padder_->PadVopFields();
    paddedUpTo_ = std::max(paddedUpTo_, end);
    return;
  }
  const ShapePlaneView shape = ShapeWindowView(*current_);
  std::array<uint8_t, 256> bab;
  std::array<uint8_t, 64> chroma;
  for (; paddedUpTo_ < end; ++paddedUpTo_) {
    const int col = paddedUpTo_ % mbWidth_, row = paddedUpTo_ / mbWidth_;
    const uint8_t* at = shape.data + ptrdiff_t{row} * 16 * shape.stride + col * 16;
    for (int r = 0; r < 16; ++r) std::memcpy(&bab[static_cast<size_t>(16 * r)], at + r * shape.stride, 16);
    MakeChromaShape(bab.data(), 16, chroma.data());
    padding_[static_cast<size_t>(paddedUpTo_)].status = ShapeAreaStatus(bab.data(), 16, 16, 16);
    padder_->PadMacroblock(col, row, bab.data(), chroma.data());
  }
}

void VopDecoder::DecodeShapeTextureMacroblocks() {
  if (!BeginShapeTextureVop()) return;
  const int total = mbWidth_ * mbHeight_;
  const int markerLength = ResyncMarkerLength(codingType_, h_->vop.vop_fcode_forward, h_->vop.vop_fcode_backward, false);
  // Past damage nothing more is read, but the VOP is still padded whole;
  // macroblocks an I-VOP packet leaves out stay transparent.
  for (int mb = 0; mb < total && !vopError_; ++mb) {
    if (mb > 0 && IsResyncMarkerNext(*reader_, markerLength)) {
      if (!StartVideoPacket(mb, codingType_ == kI, mb)) break;
      bab_.StartPacket(mb);
    }
    DecodeShapeMacroblock(mb % mbWidth_, mb / mbWidth_);
    PadShapeMacroblocksUpTo(mb + 1);
  }
  PadShapeMacroblocksUpTo(total);
  bab_.EndVop();
}

}  // namespace mpeg4dec
