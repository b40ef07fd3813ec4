/*
 * Reads up to four warping points from the header bits, adds them to the picture's corners and
 * warps the sprite into the target's planes. Parsing comes first and also runs without a sprite.
 * Two or three points take one combined warp; one or four build a transform for luma and shape,
 * then another for chroma.
 */
#include "mpeg4dec/engine/sprite/static_sprite_step.h"

#include <algorithm>
#include <array>

#include "mpeg4dec/engine/sprite/plane16.h"

namespace mpeg4dec {

namespace {

// One warping-point difference: its length code, the value (negative ones
// coded as the one's complement) and a marker bit.
int32_t ReadWarpingDifference(HeaderParser& h) {
  const int length = DecodeVlc(h.reader, h.tables->dmvLength, h.vopError);
  int32_t v = 0;
  if (length != kNoVlcCode && length > 0) {
    const int32_t code = static_cast<int32_t>(h.reader.ReadBits(length));
    // A leading 1 bit means positive: with length 3, 101 gives 5, while 010 gives 2 - 7 = -5.
    v = code >> (length - 1) ? code : code - ((1 << length) - 1);
  }
  h.reader.ReadBit();
  return v;
}

}  // namespace

int32_t DecodeStaticSpriteStep(HeaderParser& h, const StaticSprite* sprite, FrameStore& target) {
  const int n = h.layer.no_of_sprite_warping_points;
  if (n <= 0) return 1;
  // More than four points would overrun the corner arrays, and reading a difference dereferences
  // the tables.
  if (n > 4 || !h.tables) {
    h.vopError = 1;
    return 1;
  }
  const double w = h.width, ht = h.height;
  const std::array<SpritePoint, 4> vopPoints = {SpritePoint{0, 0}, SpritePoint{w, 0}, SpritePoint{0, ht},
                                                SpritePoint{w, ht}};
  // Corners from index n on keep their VOP position.
  std::array<SpritePoint, 4> spritePoints = vopPoints;
  for (int k = 0; k < n; ++k) {
    // Separate declarators run in order, so du is read before dv; both count half samples, 3 being
    // 1.5.
    const int32_t du = ReadWarpingDifference(h), dv = ReadWarpingDifference(h);
    spritePoints[static_cast<size_t>(k)].x += du / 2.0;
    spritePoints[static_cast<size_t>(k)].y += dv / 2.0;
  }
  if (h.vopError || !sprite || !sprite->planes[kPlaneY].HasSamples()) return 1;

  const int32_t a = h.layer.sprite_warping_accuracy;
  // Mid-grey for the sample depth, 128 at 8 bits; the clamp keeps the shift within 0..7.
  const uint8_t grey = static_cast<uint8_t>(1 << (std::clamp(h.layer.bits_per_pixel, 1, 8) - 1));
  const PictureRect rect = PictureRect::Make(0, 0, h.width, h.height);
  const PictureRect chromaRect = HalvedRect(rect);
  if (n == 2 || n == 3) {
    WarpFast(*sprite, target.planes, rect, chromaRect, a, n, spritePoints, grey);
    return 1;
  }
  WarpLumaShape(*sprite, target.planes, SpriteTransform(n, vopPoints, spritePoints, a), rect, a);
  std::array<SpritePoint, 4> chromaVop, chromaSprite;
  for (size_t k = 0; k < 4; ++k) {
    chromaVop[k] = {vopPoints[k].x / 2, vopPoints[k].y / 2};
    chromaSprite[k] = {spritePoints[k].x / 2, spritePoints[k].y / 2};
  }
  WarpChroma(*sprite, target.planes, SpriteTransform(n, chromaVop, chromaSprite, a), chromaRect, a, grey);
  return 1;
}

}  // namespace mpeg4dec
