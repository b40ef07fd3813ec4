// The loops of a low-latency sprite's pieces. An intra piece's picture
// starts as the sprite under it, so macroblocks earlier pieces decoded are
// there as neighbours (their samples, shape, babType, mode and intra
// predictor records); only the others are read and, once the piece is
// whole, padded among themselves before the piece goes back into the
// sprite.
// An update piece (P-type) refines macroblocks the intra pieces decoded.
#include <cstring>
#include <vector>

#include "mpeg4dec/engine/marker_search.h"
#include "mpeg4dec/engine/shape/shape_status.h"
#include "mpeg4dec/engine/store/shape_planes.h"
#include "mpeg4dec/engine/vop/sprite_pieces.h"
#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec {

namespace {

// The window's planes of a store with their origin at the window's corner.
PiecePlanes WindowPlanes(const FrameStore& store) {
  PiecePlanes out;
  for (int p = 0; p < 6; ++p) {
    const Plane8& plane = store.planes[static_cast<size_t>(p)];
    if (!plane.rect.Valid()) continue;
    const bool half = p == kPlaneU || p == kPlaneV || p == kPlaneChromaShape;
    const PictureRect& w = half ? store.chromaWindow : store.window;
    out.data[static_cast<size_t>(p)] = plane.At(w.left, w.top);
    out.stride[static_cast<size_t>(p)] = store.Stride(p);
  }
  return out;
}

}  // namespace

void VopDecoder::DecodeIntraSpritePiece() {
  if (!BeginShapeTextureVop()) return;
  SpritePieces& pieces = *spritePieces_;
  pieces.SetPicture(pictureSerial_);
  const PiecePlanes picture = WindowPlanes(*current_);
  const PieceRect rect = pieces.Rect(mbWidth_, mbHeight_);
  CopySpriteToPicture(pieces.Planes(), picture, rect, true, GreyScale());
  const int markerLength = ResyncMarkerLength(codingType_, h_->vop.vop_fcode_forward, h_->vop.vop_fcode_backward, false);
  std::vector<uint8_t> decodedHere(static_cast<size_t>(mbWidth_ * mbHeight_), 0);
  for (int row = 0; row < mbHeight_ && !vopError_; ++row) {
    MacroblockMode* rowModes = &modes_[static_cast<size_t>(row * mbWidth_)];
    pieces.RestorePredictorRow(row, rowModes, mbWidth_);
    for (int col = 0; col < mbWidth_; ++col)
      if (pieces.Decoded(col, row)) bab_.RestoreBabType(col, row, pieces.StoredBabType(col, row));
    bool need = pieces.SpritePieceNeed(0, row, rowModes, kBabNotDecoded);
    for (int col = 0; col < mbWidth_ && !vopError_; ++col) {
      const int mb = row * mbWidth_ + col;
      if (need) {
        int next = mb;
        // A packet cannot skip macroblocks here: the map already says which
        // of them the piece leaves out.
        if (mb > 0 && IsResyncMarkerNext(*reader_, markerLength) && StartVideoPacket(mb, false, next))
          bab_.StartPacket(mb);
        if (vopError_) break;
        DecodeShapeMacroblock(col, row);
        // A damaged macroblock is not taken into the sprite's records.
        decodedHere[static_cast<size_t>(mb)] = !vopError_;
      }
      if (!vopError_) need = pieces.SpritePieceNeed(col + 1, row, rowModes, bab_.BabTypeAt(col, row));
    }
    if (!vopError_) pieces.SavePredictorRow(row, rowModes, mbWidth_);
  }
  // Padding reaches only the macroblocks this piece put into the sprite's
  // records (up to any damage): those of earlier pieces were padded with
  // theirs, and the rest of the sprite is still to come.
  PadSpritePiece(padder_->Planes(), padding_.data(), decodedHere.data());
  CopyPictureToSprite(picture, pieces.Planes(), rect, true, GreyScale());
  bab_.EndVop();
}

// An update piece sends no shape: each macroblock keeps the sprite's, and
// is predicted from the sprite as it was before the piece, which the
// reference store takes (its edges repeated for vectors reaching out). A
// macroblock an update piece refined already, or that no intra piece
// decoded (transparent in the sprite), reads nothing.
void VopDecoder::DecodeUpdateSpritePiece() {
  if (!BeginShapeTextureVop()) return;
  SpritePieces& pieces = *spritePieces_;
  pieces.SetPicture(pictureSerial_);
  FrameStore& reference = *stores_.Slot(StoreRole::PreviousReference);
  if (reference.planeMode != current_->planeMode &&
      !AllocateShapePlanes(reference, current_->planeMode, stores_.gate)) {
    Fail();
    return;
  }
  reference.window = current_->window;
  reference.chromaWindow = current_->chromaWindow;
  KeepStorePlanes();
  const PiecePlanes picture = WindowPlanes(*current_);
  const PieceRect rect = pieces.Rect(mbWidth_, mbHeight_);
  CopySpriteToPicture(pieces.Planes(), picture, rect, true, GreyScale());
  CopySpriteToPicture(pieces.Planes(), WindowPlanes(reference), rect, true, GreyScale());
  PadFrameStore(reference);
  const ShapePlaneView shape = ShapeWindowView(*current_);
  const int markerLength = ResyncMarkerLength(codingType_, h_->vop.vop_fcode_forward, h_->vop.vop_fcode_backward, false);
  MacroblockMode pastTheRow;
  for (int row = 0; row < mbHeight_ && !vopError_; ++row) {
    for (int col = 0; col < mbWidth_ && !vopError_; ++col) {
      const int mb = row * mbWidth_ + col;
      const size_t index = static_cast<size_t>(mb);
      if (!pieces.SpritePieceUpdateNeed(col, row, modes_[index])) {
        // Its vectors are not this picture's.
        vectors_[index].fill(MotionVector{});
        continue;
      }
      int next = mb;
      if (mb > 0 && IsResyncMarkerNext(*reader_, markerLength) && !StartVideoPacket(mb, false, next)) break;
      StartMacroblock(index);
      const int64_t start = reader_->BitsLeft();
      const uint8_t* at = shape.data + ptrdiff_t{row} * 16 * shape.stride + col * 16;
      for (int r = 0; r < 16; ++r) std::memcpy(&babResult_.bab[static_cast<size_t>(16 * r)], at + r * shape.stride, 16);
      ComputeBlockStatus(babResult_);
      ComputeChromaShape(babResult_, interlaced_);
      TakeShapeStatus(modes_[index], babResult_);
      DecodeShapeMacroblockTexture(col, row, start);
    }
    // The row's last macroblock counts as refined too.
    if (!vopError_) pieces.SpritePieceUpdateNeed(mbWidth_, row, pastTheRow);
  }
  CopyPictureToSprite(picture, pieces.Planes(), rect, true, GreyScale());
}

}  // namespace mpeg4dec
