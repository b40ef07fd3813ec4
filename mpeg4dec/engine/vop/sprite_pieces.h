#pragma once
// The sprite-wide records of a low-latency static sprite sent in pieces:
// which macroblocks earlier pieces decoded (and which update pieces
// refreshed), each decoded macroblock's mode and its intra predictor
// records, so that the intra loop decoding a later piece leaves those
// macroblocks as they are and predicts across the seam from them.

#include <array>
#include <cstdint>
#include <vector>

#include "mpeg4dec/engine/shape/bab_decoder.h"
#include "mpeg4dec/engine/sprite/piece_copies.h"
#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec {

// A macroblock's whole mode, kept apart from the loop's arrays.
void SaveMbMode(MacroblockMode& flat, const MacroblockMode& mode);
void RestoreMbMode(MacroblockMode& mode, const MacroblockMode& flat);

class SpritePieces {
 public:
  // A sprite of cols x rows macroblocks whose planes (owned by the caller)
  // the pieces are copied into; `greyScale`: alpha travels too.
  SpritePieces(int32_t cols, int32_t rows, const PiecePlanes& planes, bool greyScale);

  // The next piece: its offset and width in macroblocks.
  void BeginPiece(int32_t x, int32_t y, int32_t width);
  // The picture serial the loop gives the macroblocks it decodes, so that
  // records taken from earlier pieces read as decoded in this picture.
  void SetPicture(uint32_t picture) { picture_ = picture; }

  // Intra pieces: whether the piece's macroblock (col, row) must be
  // decoded. From col 1 on it first settles the left macroblock: one an
  // earlier piece decoded gets its stored record back, one decoded just
  // now is marked and stored. `rowModes` are the loop's modes of the row.
  bool SpritePieceNeed(int32_t col, int32_t row, MacroblockMode* rowModes, int8_t leftBabType);
  // Update pieces: the left macroblock counts as updated, and `mode`
  // takes the stored record of (col, row); true when not updated yet.
  bool SpritePieceUpdateNeed(int32_t col, int32_t row, MacroblockMode& mode);

  // The intra predictor records of a row of `cols` macroblocks, between the
  // loop's modes and the sprite-wide store; only macroblocks an earlier
  // piece or this one decoded take part.
  void SavePredictorRow(int32_t row, const MacroblockMode* rowModes, int32_t cols);
  void RestorePredictorRow(int32_t row, MacroblockMode* rowModes, int32_t cols) const;

  // Whether the sprite macroblock (col, row) of the piece is decoded, and
  // the babType it was decoded with.
  bool Decoded(int32_t col, int32_t row) const;
  int8_t StoredBabType(int32_t col, int32_t row) const;
  int32_t UpdateMark(int32_t col, int32_t row) const;

  // The piece's rectangle in sprite luma samples, for a picture of cols x
  // rows macroblocks, clipped to the sprite.
  PieceRect Rect(int32_t cols, int32_t rows) const;
  const PiecePlanes& Planes() const { return planes_; }
  int32_t Cols() const { return cols_; }
  int32_t Rows() const { return rows_; }
  bool GreyScale() const { return greyScale_; }

 private:
  // Index of the piece's macroblock (col, row) in the sprite; -1 outside.
  int32_t SpriteIndex(int32_t col, int32_t row) const;

  int32_t cols_, rows_;
  PiecePlanes planes_;
  bool greyScale_;
  int32_t x_ = 0, y_ = 0, width_ = 0;
  uint32_t picture_ = 0;
  std::vector<int32_t> decoded_, update_;
  std::vector<MacroblockMode> modes_;
  std::vector<int8_t> babTypes_;
  std::vector<std::array<IntraPredictor, 10>> predictors_;
};

}  // namespace mpeg4dec
