#pragma once
// A plane of 8-bit samples over a rectangle of picture (or sprite)
// coordinates, 32-byte aligned: the frame stores' planes and the sprite's.

#include <cstddef>
#include <cstdint>

#include "mpeg4dec/engine/store/aligned_bytes.h"

namespace mpeg4dec {

// The planes of a picture, in lookup order.
enum PlaneIndex : int { kPlaneY = 0, kPlaneU = 1, kPlaneV = 2, kPlaneAlpha = 3, kPlaneShape = 4, kPlaneChromaShape = 5 };

// A rectangle of samples with the stride of the plane it describes.
struct PictureRect {
  int32_t left = 0, top = 0, right = -1, bottom = -1;
  uint32_t stride = 0;

  static PictureRect Make(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return PictureRect{left, top, right, bottom, static_cast<uint32_t>(right > left ? right - left : 0)};
  }
  bool Valid() const { return left < right && top < bottom; }
  int32_t Width() const { return Valid() ? right - left : 0; }
  int32_t Height() const { return Valid() ? bottom - top : 0; }
  size_t Area() const { return Valid() ? size_t{stride} * static_cast<size_t>(bottom - top) : 0; }
  bool Contains(int64_t x, int64_t y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool operator==(const PictureRect&) const = default;
  // Offset of sample (x, y) from the rectangle's first sample.
  ptrdiff_t Offset(int32_t x, int32_t y) const {
    return Valid() ? static_cast<ptrdiff_t>(y - top) * stride + (x - left) : 0;
  }
};

// Samples of one plane and the rectangle they cover. An invalid rectangle
// holds no samples.
struct Plane8 {
  AlignedBytes samples;
  PictureRect rect;

  Plane8() = default;
  explicit Plane8(const PictureRect& r) { Allocate(r); }
  Plane8(const PictureRect& r, uint8_t fill) { Allocate(r, fill); }
  Plane8(const Plane8& other, const PictureRect& r) { CopyFrom(other, r); }
  Plane8(Plane8&&) = default;
  Plane8& operator=(Plane8&&) = default;

  // Replaces the rectangle (its stride becomes its width) and the samples;
  // false, with no samples and an invalid rectangle, when the rectangle is
  // invalid or the memory is not there.
  bool Allocate(const PictureRect& r);
  bool Allocate(const PictureRect& r, uint8_t fill);
  // A plane over `r` (other's rectangle when `r` is invalid) holding
  // other's samples where both rectangles meet, 0 elsewhere.
  bool CopyFrom(const Plane8& other, const PictureRect& r);
  void Free();

  bool HasSamples() const { return samples.data() != nullptr && rect.Valid(); }
  uint8_t* At(int32_t x, int32_t y) const { return samples.data() + rect.Offset(x, y); }

  // The bilinear sample at (X / s, Y / s), s = 2^(a + 1): the four taps
  // clamped into the rectangle, rounded with s^2 / 2. 0 for an empty plane.
  uint8_t Interpolate(int64_t X, int64_t Y, int32_t a) const;
};

}  // namespace mpeg4dec
