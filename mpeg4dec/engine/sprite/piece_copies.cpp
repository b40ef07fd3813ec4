/*
 * Moves a rectangle of samples between a sprite and a picture that holds just that piece. The two
 * public copies share one routine, which picks the planes and the rectangle for each, and they
 * differ only in the direction they pass down. PiecePlanes carries no sizes, so the caller must
 * pass a rectangle that fits both sides.
 */
#include "mpeg4dec/engine/sprite/piece_copies.h"

#include <cstring>

#include "mpeg4dec/engine/sprite/plane8.h"

namespace mpeg4dec {

void CopyPieceRows(uint8_t* placed, ptrdiff_t placedStride, uint8_t* origin, ptrdiff_t originStride,
                   const PieceRect& rect, PieceDirection direction) {
  // A null plane pointer, the default in PiecePlanes, or an empty rectangle copies nothing.
  if (!placed || !origin || rect.Width() <= 0 || rect.Height() <= 0) return;
  const size_t len = static_cast<size_t>(rect.Width());
  // Only the sprite side is offset by the rectangle; `origin` already points at its first row.
  uint8_t* at = placed + ptrdiff_t{rect.top} * placedStride + rect.left;
  for (int32_t y = rect.top; y < rect.bottom; ++y, at += placedStride, origin += originStride) {
    if (direction == PieceDirection::ToPlaced) std::memcpy(at, origin, len);
    else std::memcpy(origin, at, len);
  }
}

namespace {

void CopyPlanes(const PiecePlanes& sprite, const PiecePlanes& picture, const PieceRect& rect, bool withShape,
                bool greyScale, PieceDirection direction) {
  // Luma columns 16..47 become chroma columns 8..23.
  const PieceRect half = rect.Halved();
  auto copy = [&](int plane, const PieceRect& r) {
    const size_t p = static_cast<size_t>(plane);
    CopyPieceRows(sprite.data[p], sprite.stride[p], picture.data[p], picture.stride[p], r, direction);
  };
  copy(kPlaneY, rect);
  copy(kPlaneU, half);
  copy(kPlaneV, half);
  if (withShape) {
    copy(kPlaneShape, rect);
    copy(kPlaneChromaShape, half);
  }
  if (greyScale) copy(kPlaneAlpha, rect);
}

}  // namespace

void CopyPictureToSprite(const PiecePlanes& picture, const PiecePlanes& sprite, const PieceRect& rect,
                         bool withShape, bool greyScale) {
  CopyPlanes(sprite, picture, rect, withShape, greyScale, PieceDirection::ToPlaced);
}

void CopySpriteToPicture(const PiecePlanes& sprite, const PiecePlanes& picture, const PieceRect& rect,
                         bool withShape, bool greyScale) {
  CopyPlanes(sprite, picture, rect, withShape, greyScale, PieceDirection::ToOrigin);
}

}  // namespace mpeg4dec
