/*
 * Keeps one record per macroblock of the whole sprite, so that a later piece can use what earlier
 * ones decoded. Callers speak in piece coordinates, which SpriteIndex shifts by the offset from
 * BeginPiece, so that call comes first. For an intra row the order is RestorePredictorRow,
 * SpritePieceNeed from column 0 to one past the last, then SavePredictorRow.
 */
#include "mpeg4dec/engine/vop/sprite_pieces.h"

#include <algorithm>

namespace mpeg4dec {

void SaveMbMode(MacroblockMode& flat, const MacroblockMode& mode) { flat = mode; }
void RestoreMbMode(MacroblockMode& mode, const MacroblockMode& flat) { mode = flat; }

SpritePieces::SpritePieces(int32_t cols, int32_t rows, const PiecePlanes& planes, bool greyScale)
    : cols_(std::max(cols, 0)), rows_(std::max(rows, 0)), planes_(planes), greyScale_(greyScale) {
  const size_t count = static_cast<size_t>(cols_) * static_cast<size_t>(rows_);
  decoded_.assign(count, 0);
  update_.assign(count, 0);
  modes_.assign(count, MacroblockMode{});
  babTypes_.assign(count, kBabNotDecoded);
  predictors_.assign(count, {});
}

void SpritePieces::BeginPiece(int32_t x, int32_t y, int32_t width) {
  x_ = x;
  y_ = y;
  width_ = width;
}

// Row-major index in the sprite, or -1 outside the piece's width or the sprite. With 10 columns
// and a piece at (4, 2), column 1 of row 3 is 5 * 10 + 5 = 55.
int32_t SpritePieces::SpriteIndex(int32_t col, int32_t row) const {
  if (col < 0 || row < 0 || col >= width_) return -1;
  const int64_t c = int64_t{col} + x_, r = int64_t{row} + y_;
  if (c < 0 || r < 0 || c >= cols_ || r >= rows_) return -1;
  return static_cast<int32_t>(r * cols_ + c);
}

// Answers for col but first settles col - 1, whose decoding has finished by now. The extra call
// with col equal to the width therefore records the last macroblock and returns false. After
// damage the caller skips the call, so the broken macroblock stays unmarked.
bool SpritePieces::SpritePieceNeed(int32_t col, int32_t row, MacroblockMode* rowModes, int8_t leftBabType) {
  if (col > 0) {
    const int32_t left = SpriteIndex(col - 1, row);
    if (left >= 0) {
      const size_t at = static_cast<size_t>(left);
      MacroblockMode& mode = rowModes[col - 1];
      if (decoded_[at]) {
        // A macroblock an earlier piece decoded keeps that first decoding.
        // It lies before the piece's first resync marker, so it counts as
        // in the piece's first packet: the macroblocks after a marker
        // predict from nothing read before it, as in any VOP.
        RestoreMbMode(mode, modes_[at]);
        // Vector prediction rejects neighbours whose picture differs from the current one, so the
        // restored mode needs the new serial.
        mode.picture = picture_;
        mode.packetNumber = 0;
      } else {
        decoded_[at] = 1;
        SaveMbMode(modes_[at], mode);
        babTypes_[at] = leftBabType;
      }
    }
  }
  const int32_t self = SpriteIndex(col, row);
  return self >= 0 && !decoded_[static_cast<size_t>(self)];
}

// Settles the left neighbour as SpritePieceNeed does, with mark 2 for refined. The mode is
// restored even when the answer is false, because later macroblocks still look at it as a
// neighbour.
bool SpritePieces::SpritePieceUpdateNeed(int32_t col, int32_t row, MacroblockMode& mode) {
  if (col > 0) {
    const int32_t left = SpriteIndex(col - 1, row);
    if (left >= 0 && update_[static_cast<size_t>(left)] == 0) update_[static_cast<size_t>(left)] = 2;
  }
  const int32_t self = SpriteIndex(col, row);
  if (self < 0) return false;
  RestoreMbMode(mode, modes_[static_cast<size_t>(self)]);
  mode.picture = picture_;
  mode.packetNumber = 0;  // as in SpritePieceNeed
  return update_[static_cast<size_t>(self)] == 0;
}

// Runs after the row's last SpritePieceNeed call; before it, a newly decoded last column would not
// be marked and would be skipped.
void SpritePieces::SavePredictorRow(int32_t row, const MacroblockMode* rowModes, int32_t cols) {
  for (int32_t col = 0; col < cols; ++col) {
    const int32_t at = SpriteIndex(col, row);
    if (at >= 0 && decoded_[static_cast<size_t>(at)]) predictors_[static_cast<size_t>(at)] = rowModes[col].predictors;
  }
}

void SpritePieces::RestorePredictorRow(int32_t row, MacroblockMode* rowModes, int32_t cols) const {
  for (int32_t col = 0; col < cols; ++col) {
    const int32_t at = SpriteIndex(col, row);
    if (at >= 0 && decoded_[static_cast<size_t>(at)]) rowModes[col].predictors = predictors_[static_cast<size_t>(at)];
  }
}

bool SpritePieces::Decoded(int32_t col, int32_t row) const {
  const int32_t at = SpriteIndex(col, row);
  return at >= 0 && decoded_[static_cast<size_t>(at)] != 0;
}

int8_t SpritePieces::StoredBabType(int32_t col, int32_t row) const {
  const int32_t at = SpriteIndex(col, row);
  return at >= 0 ? babTypes_[static_cast<size_t>(at)] : static_cast<int8_t>(kBabNotDecoded);
}

int32_t SpritePieces::UpdateMark(int32_t col, int32_t row) const {
  const int32_t at = SpriteIndex(col, row);
  return at >= 0 ? update_[static_cast<size_t>(at)] : 0;
}

// Pixel rectangle of the piece, clipped to the sprite. At x 8 with width 4 in a 10-column sprite,
// left is 128 and right is 160, not 192. A piece wholly outside gives an empty rectangle.
PieceRect SpritePieces::Rect(int32_t cols, int32_t rows) const {
  auto clip = [](int64_t v, int32_t limit) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, limit)) * 16; };
  PieceRect r;
  r.left = clip(x_, cols_);
  r.top = clip(y_, rows_);
  r.right = std::max(r.left, clip(int64_t{x_} + std::min(width_, cols), cols_));
  r.bottom = std::max(r.top, clip(int64_t{y_} + rows, rows_));
  return r;
}

}  // namespace mpeg4dec
