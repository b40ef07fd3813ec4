#pragma once
// Bilinear up-sampling of a plane for the reference of a spatial
// scalability enhancement layer: a vertical pass, then a horizontal one, each
// with 1/16 sample phases.

#include <cstdint>

#include "mpeg4dec/engine/sprite/plane8.h"

namespace mpeg4dec {

// Output sample n of a direction reads source sample floor(n step / div)
// at phase (div / 2 + (n step mod div) 16) / div, 0..16.
struct ResampleRatio {
  int32_t step = 1, div = 2;
};

// A plane over the source rectangle scaled by 2 and shrunk by `border` on
// every side. Empty for a source without samples, a ratio with div <= 0 or
// step < 0, or a border that leaves nothing.
Plane8 ResamplePlane(const Plane8& source, ResampleRatio horizontal, ResampleRatio vertical, int32_t border);

}  // namespace mpeg4dec
