#pragma once
// The static-sprite step of an S-VOP in a layer that is not in GMC mode: its
// warping points, then the sprite warped into the VOP's planes. The layer
// header refuses static sprites, so for every layer it accepts the step has
// no points to read and ends at once.

#include <cstdint>

#include "mpeg4dec/engine/header_parser.h"
#include "mpeg4dec/engine/sprite/sprite_warp.h"
#include "mpeg4dec/engine/store/frame_store.h"

namespace mpeg4dec {

// Reads the layer's warping points (a broken code sets vopError) and, with
// a sprite, warps it into `target`. Returns 1.
int32_t DecodeStaticSpriteStep(HeaderParser& headers, const StaticSprite* sprite, FrameStore& target);

}  // namespace mpeg4dec
