/*
 * Manages the samples of one 8-bit plane and reads them at fractional positions. The filling
 * Allocate and CopyFrom both go through the plain Allocate, which frees the old samples before
 * taking new ones, so a failure leaves an empty plane. Interpolate blends four neighbouring
 * samples in integer arithmetic.
 */
#include "mpeg4dec/engine/sprite/plane8.h"

#include <algorithm>
#include <cstring>

namespace mpeg4dec {

bool Plane8::Allocate(const PictureRect& r) {
  Free();
  if (!r.Valid()) return false;
  const PictureRect made = PictureRect::Make(r.left, r.top, r.right, r.bottom);
  if (!samples.Allocate(made.Area())) return false;
  rect = made;
  return true;
}

bool Plane8::Allocate(const PictureRect& r, uint8_t fill) {
  if (!Allocate(r)) return false;
  std::memset(samples.data(), fill, rect.Area());
  return true;
}

bool Plane8::CopyFrom(const Plane8& other, const PictureRect& r) {
  const PictureRect target = r.Valid() ? r : other.rect;
  // Zero fill comes first, so samples outside the other plane's rectangle need no further work.
  if (!Allocate(target, 0)) return false;
  if (!other.HasSamples()) return true;
  // Equal rectangles have equal strides too, so one block copy covers the plane.
  if (rect == other.rect) {
    std::memcpy(samples.data(), other.samples.data(), rect.Area());
    return true;
  }
  const int32_t left = std::max(rect.left, other.rect.left), right = std::min(rect.right, other.rect.right);
  const int32_t top = std::max(rect.top, other.rect.top), bottom = std::min(rect.bottom, other.rect.bottom);
  for (int32_t y = top; left < right && y < bottom; ++y)
    std::memcpy(At(left, y), other.At(left, y), static_cast<size_t>(right - left));
  return true;
}

void Plane8::Free() {
  samples.Free();
  rect = PictureRect{};
}

uint8_t Plane8::Interpolate(int64_t X, int64_t Y, int32_t a) const {
  if (!HasSamples()) return 0;
  a = std::clamp(a, 0, 3);
  const int64_t s = int64_t{2} << a;
  // floor and ceil of X / s; the weights come from the unclamped floor, so
  // a position outside the plane repeats its edge instead of extrapolating.
  auto floorDiv = [](int64_t v, int64_t d) { return v >= 0 ? v / d : -((-v + d - 1) / d); };
  const int64_t fx = floorDiv(X, s), fy = floorDiv(Y, s);
  // Flooring keeps the remainder in 0..s-1 for negative positions: with s = 4, X = -3 gives floor
  // -1 and remainder 1.
  const int64_t rx = X - fx * s, ry = Y - fy * s;
  const int64_t cx = rx ? fx + 1 : fx, cy = ry ? fy + 1 : fy;
  auto col = [&](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, rect.left, rect.right - 1)); };
  auto row = [&](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, rect.top, rect.bottom - 1)); };
  const int32_t x0 = col(fx), x1 = col(cx), y0 = row(fy), y1 = row(cy);
  const int64_t top = (s - rx) * *At(x0, y0) + rx * *At(x1, y0);
  const int64_t bottom = (s - rx) * *At(x0, y1) + rx * *At(x1, y1);
  // The weights sum to s * s = 2^(2a + 2), hence the shift. With a = 0, halfway between 10 and 13
  // on one row gives (2 * 23 + 2) >> 2 = 12.
  const int64_t v = (ry * bottom + (s - ry) * top + s * s / 2) >> (2 * a + 2);
  return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
}

}  // namespace mpeg4dec
