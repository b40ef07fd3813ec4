// The intra loop of a low-latency sprite's pieces: the piece's picture
// starts as the sprite under it, so macroblocks earlier pieces decoded are
// there as neighbours (their samples, shape, babType, mode and intra
// predictor records); only the others are read, and the piece goes back
// into the sprite unpadded (the sprite is padded once it is complete).
#include "mpeg4dec/engine/marker_search.h"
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
      }
      // A damaged macroblock is not taken into the sprite's records.
      if (!vopError_) need = pieces.SpritePieceNeed(col + 1, row, rowModes, bab_.BabTypeAt(col, row));
    }
    if (!vopError_) pieces.SavePredictorRow(row, rowModes, mbWidth_);
  }
  CopyPictureToSprite(picture, pieces.Planes(), rect, true, GreyScale());
  bab_.EndVop();
}

}  // namespace mpeg4dec
