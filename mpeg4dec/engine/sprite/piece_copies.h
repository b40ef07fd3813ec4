#pragma once
// Row copies between a low-latency sprite and the picture a piece of it is
// decoded in: the piece's rectangle sits at its own place in the sprite's
// planes and at the coordinate origin of the picture's planes. Chroma and
// chroma shape take the rectangle halved; shape and chroma shape travel
// when the layer has shape, alpha when it is grey-scale.

#include <array>
#include <cstddef>
#include <cstdint>

namespace mpeg4dec {

// A rectangle in luma samples of the sprite: rows top..bottom-1, columns
// left..right-1.
struct PieceRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  PieceRect Halved() const { return {left / 2, top / 2, right / 2, bottom / 2}; }
};

// The planes of a sprite or picture, by plane index (Y, U, V, alpha,
// shape, chroma shape): `data[i]` is the sample at coordinate (0, 0).
struct PiecePlanes {
  std::array<uint8_t*, 6> data{};
  std::array<ptrdiff_t, 6> stride{};
};

enum class PieceDirection { ToPlaced, ToOrigin };

// Copies `rect`'s rows between its place in `placed` and the rows of
// `origin` that start at (0, 0), each pointer stepping by its own stride.
void CopyPieceRows(uint8_t* placed, ptrdiff_t placedStride, uint8_t* origin, ptrdiff_t originStride,
                   const PieceRect& rect, PieceDirection direction);

// `rect` is in luma samples; `withShape`: binary or grey-scale shape;
// `greyScale`: alpha too.
void CopyPictureToSprite(const PiecePlanes& picture, const PiecePlanes& sprite, const PieceRect& rect,
                         bool withShape, bool greyScale);
void CopySpriteToPicture(const PiecePlanes& sprite, const PiecePlanes& picture, const PieceRect& rect,
                         bool withShape, bool greyScale);

}  // namespace mpeg4dec
