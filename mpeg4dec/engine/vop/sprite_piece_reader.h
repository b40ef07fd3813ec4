#pragma once
// The pieces of a low-latency static sprite as its data sends them:
// sprite_transmit_mode, then for each piece its quantiser, size and place
// in macroblocks and its data, decoded as an intra piece (new parts of the
// sprite) or an update piece (refining them) of the piece's rectangle,
// until the mode says stop or pause.

#include <cstdint>

#include "mpeg4dec/engine/core_bit_reader.h"
#include "mpeg4dec/engine/header_parser.h"
#include "mpeg4dec/engine/store/core_stores.h"
#include "mpeg4dec/engine/vop/sprite_pieces.h"
#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec {

enum SpriteTransmitMode : int32_t { kSpriteStop = 0, kSpritePiece = 1, kSpriteUpdate = 2, kSpritePause = 3 };

// Sizes and offsets in macroblocks.
struct SpritePieceHeader {
  int32_t quant = 0, width = 0, height = 0, xOffset = 0, yOffset = 0;
};

// Reads one piece header (the bit between height and offsets is skipped);
// false when the data ends inside it.
bool ReadSpritePieceHeader(CoreBitReader& reader, SpritePieceHeader& header);

// Decodes the pieces with `decoder` into `pieces`' sprite. Each piece is a
// picture of its own in the current slot of `stores` (an update piece also
// takes the previous slot for the sprite it predicts from), so the stores
// must be at least as large as the largest piece. `headers` are the
// layer's and the VOP's: the VOP fields take each piece's type, quantiser
// and size while it decodes and are given back after. Returns the mode
// that ended the pieces (stop or pause), or -1 with headers.vopError set
// for a cut piece, a piece outside the sprite or larger than the stores, a
// quantiser of 0 or damaged piece data.
int32_t DecodeSpritePieces(HeaderParser& headers, CoreBitReader& reader, VopDecoder& decoder, CoreStores& stores,
                           SpritePieces& pieces);

}  // namespace mpeg4dec
