#pragma once
// Warping a static sprite into a VOP: the general form (one and four
// points) through SpriteTransform, and the standard's integer form for two
// and three points. Samples whose position falls outside the sprite, or on
// its transparent part, stay transparent: luma, shape and alpha 0, chroma
// grey.

#include <array>
#include <cstdint>

#include "mpeg4dec/engine/sprite/plane8.h"
#include "mpeg4dec/engine/sprite/sprite_transform.h"

namespace mpeg4dec {

// The planes of a picture or sprite: 0 Y, 1 U, 2 V, 3 alpha, 4 shape,
// 5 chroma shape. A rectangular picture has no shape planes: all of it is
// opaque.
using PicturePlanes = std::array<Plane8, 6>;

struct StaticSprite {
  PicturePlanes planes;  // over the sprite's bounding rectangle
  bool greyScaleAlpha = false;
};

// Clears the VOP's luma, shape and alpha, then copies every sample of
// `rect` whose mapped position lies inside the sprite's luma rectangle (both
// taps) where the sprite's shape reaches 128.
void WarpLumaShape(const StaticSprite& sprite, PicturePlanes& vop, const SpriteTransform& transform,
                   const PictureRect& rect, int32_t a);
// Fills the VOP's U and V with `grey`, then interpolates every chroma
// sample of `chromaRect` (with a transform built from the chroma points)
// whose position lies inside the sprite's chroma rectangle and whose 2x2
// co-located VOP shape samples are not all 0.
void WarpChroma(const StaticSprite& sprite, PicturePlanes& vop, const SpriteTransform& transform,
                const PictureRect& chromaRect, int32_t a, uint8_t grey);
// The integer warp of two or three points (the sprite points of the VOP's
// top-left, top-right and bottom-left corners), evaluated incrementally.
// False, with the planes cleared, for another n, an empty VOP rectangle or a
// trajectory whose numerators do not fit in 64 bits.
bool WarpFast(const StaticSprite& sprite, PicturePlanes& vop, const PictureRect& rect, const PictureRect& chromaRect,
              int32_t a, int n, const std::array<SpritePoint, 4>& spritePoints, uint8_t grey);

}  // namespace mpeg4dec
