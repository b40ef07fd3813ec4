#pragma once
// Planes of 16-bit samples (residuals and shape work) and the set of six
// that covers one picture.

#include <array>
#include <cstdint>

#include "mpeg4dec/engine/sprite/plane8.h"

namespace mpeg4dec {

struct Plane16 {
  AlignedBytes samples;
  PictureRect rect;

  // Replaces the rectangle and fills every sample with `value`; false, with
  // no samples, for an invalid rectangle or missing memory.
  bool Allocate(const PictureRect& r, int16_t value);
  bool HasSamples() const { return samples.data() != nullptr && rect.Valid(); }
  int16_t* At(int32_t x, int32_t y) const {
    return reinterpret_cast<int16_t*>(samples.data()) + rect.Offset(x, y);
  }
};

enum class PlaneSetKind : int32_t { Rectangular = 0, BinaryShape = 1, GreyScaleShape = 2 };

// Luma, U and V (the rectangle halved), alpha (grey-scale shape only),
// shape and chroma shape (halved), indexed 0 luma, 1 U, 2 V, 3 alpha,
// 4 shape, 5 chroma shape. Every sample starts at 0.
class PlaneSet16 {
 public:
  PlaneSet16(PlaneSetKind kind, const PictureRect& rect);
  // Null for an index outside 0..5.
  Plane16* Get(int index);
  // False when a plane the kind needs could not be allocated.
  bool Complete() const { return complete_; }

 private:
  std::array<Plane16, 6> planes_;
  bool complete_ = true;
};

// The chroma rectangle of a luma one: halved, odd sizes rounded outward.
PictureRect HalvedRect(const PictureRect& rect);

}  // namespace mpeg4dec
