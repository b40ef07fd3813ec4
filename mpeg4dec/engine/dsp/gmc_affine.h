#pragma once
// The warps of zero to three points as affine forms in integers: every
// position of a luma or chroma block is floor((a + ax x + ay y) / 2^shift)
// per coordinate, x and y the sample's place in the plane. The plain
// kernels evaluate the same positions sample by sample (gmc_kernels.cpp);
// the fast ones step them along each row and, where every tap of a block
// lies in the picture, sample without clamping.

#include <cstdint>

#include "mpeg4dec/engine/dsp/gmc_parameters.h"

namespace mpeg4dec {

struct GmcAxis {
  int64_t a = 0, ax = 0, ay = 0;
  int64_t At(int64_t x, int64_t y) const { return a + ax * x + ay * y; }
};

struct GmcAffineMap {
  bool valid = false;     // false: not an affine warp the fast path can step
  GmcAxis x, y;
  int shift = 0;          // the positions' divisor, 2^shift
  int accuracyShift = 0;  // s = 2^accuracyShift subdivisions per sample
};

// The maps of the luma and chroma kernels of g.points (0..3) points; not
// valid for four points, for divisors that are not powers of two and for
// coefficients so large the forms could leave 64 bits (broken records,
// which the plain kernels serve).
GmcAffineMap GmcLumaMap(const GmcParameters& g);
GmcAffineMap GmcChromaMap(const GmcParameters& g);

}  // namespace mpeg4dec
