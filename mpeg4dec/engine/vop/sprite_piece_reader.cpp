/*
 * Walks a sprite's data as a chain of two-bit modes, decoding a piece after each piece or update
 * mode. A piece is passed to the VOP decoder as an ordinary I- or P-VOP by overwriting the parsed
 * VOP fields, with the sprite's records attached for that one call.
 */
#include "mpeg4dec/engine/vop/sprite_piece_reader.h"

namespace mpeg4dec {

bool ReadSpritePieceHeader(CoreBitReader& reader, SpritePieceHeader& header) {
  header.quant = static_cast<int32_t>(reader.ReadBits(5));
  header.width = static_cast<int32_t>(reader.ReadBits(9));
  header.height = static_cast<int32_t>(reader.ReadBits(9));
  reader.ReadBit();
  header.xOffset = static_cast<int32_t>(reader.ReadBits(9));
  header.yOffset = static_cast<int32_t>(reader.ReadBits(9));
  return !reader.Overrun();
}

namespace {

// An empty piece says nothing, and one reaching past the sprite would
// decode macroblocks the sprite has no room for: both are damage.
bool PieceFits(const SpritePieceHeader& p, const SpritePieces& pieces) {
  // The offsets come from 9-bit reads, so they cannot be negative and a sum is at most 511 + 511 =
  // 1022; only the far edges need a test.
  return p.quant > 0 && p.width > 0 && p.height > 0 && p.xOffset + p.width <= pieces.Cols() &&
         p.yOffset + p.height <= pieces.Rows();
}

bool DecodePiece(HeaderParser& headers, CoreBitReader& reader, VopDecoder& decoder, CoreStores& stores,
                 SpritePieces& pieces, const SpritePieceHeader& p, bool update) {
  VopState& v = headers.vop;
  v.vop_coded = 1;
  v.vop_coding_type = update ? 1 : 0;
  (update ? v.quant : v.intraQuant) = p.quant;
  // The window starts at 0 wherever the piece lies; its place in the sprite goes only to
  // BeginPiece.
  v.windowLeft = v.windowTop = 0;
  v.vop_width = p.width * 16;
  v.vop_height = p.height * 16;
  pieces.BeginPiece(p.xOffset, p.yOffset, p.width);
  decoder.SetSpritePieces(&pieces);
  const bool ok = decoder.DecodePicture(headers, reader, *stores.Slot(StoreRole::CurrentReference));
  // Detached on failure too, since the shape VOP loops choose the sprite path by this pointer.
  decoder.SetSpritePieces(nullptr);
  return ok && !reader.Overrun();
}

}  // namespace

int32_t DecodeSpritePieces(HeaderParser& headers, CoreBitReader& reader, VopDecoder& decoder, CoreStores& stores,
                           SpritePieces& pieces) {
  const VopState vop = headers.vop;
  int32_t mode = static_cast<int32_t>(reader.ReadBits(2));
  // Every piece reads at least its header, so the loop ends with the data.
  while (!reader.Overrun() && (mode == kSpritePiece || mode == kSpriteUpdate)) {
    SpritePieceHeader piece;
    if (!ReadSpritePieceHeader(reader, piece) || !PieceFits(piece, pieces) ||
        !DecodePiece(headers, reader, decoder, stores, pieces, piece, mode == kSpriteUpdate))
      break;
    mode = static_cast<int32_t>(reader.ReadBits(2));
  }
  headers.vop = vop;
  // A failed piece breaks out with mode still at piece or update, so this test catches it without
  // a flag of its own.
  if (reader.Overrun() || (mode != kSpriteStop && mode != kSpritePause)) {
    headers.vopError = 1;
    return -1;
  }
  return mode;
}

}  // namespace mpeg4dec
