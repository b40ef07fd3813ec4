/*
 * Allocates planes of 16-bit samples, alone or as the set that covers one picture. The set's
 * constructor derives the chroma rectangle once, sizes each plane from it or from the luma one,
 * and records whether the allocations worked. Callers therefore check Complete() before relying on
 * what Get() returns.
 */
#include "mpeg4dec/engine/sprite/plane16.h"

#include <algorithm>

namespace mpeg4dec {

bool Plane16::Allocate(const PictureRect& r, int16_t value) {
  samples.Free();
  rect = PictureRect{};
  if (!r.Valid()) return false;
  const PictureRect made = PictureRect::Make(r.left, r.top, r.right, r.bottom);
  if (!samples.Allocate(made.Area() * sizeof(int16_t))) return false;
  rect = made;
  std::fill_n(reinterpret_cast<int16_t*>(samples.data()), rect.Area(), value);
  return true;
}

PictureRect HalvedRect(const PictureRect& rect) {
  if (!rect.Valid()) return PictureRect{};
  auto floorHalf = [](int32_t v) { return v >> 1; };
  auto ceilHalf = [](int32_t v) { return static_cast<int32_t>((int64_t{v} + 1) >> 1); };
  // Luma -3..5 becomes -2..3: the left edge rounds down, the right edge up.
  return PictureRect::Make(floorHalf(rect.left), floorHalf(rect.top), ceilHalf(rect.right), ceilHalf(rect.bottom));
}

PlaneSet16::PlaneSet16(PlaneSetKind kind, const PictureRect& rect) {
  const PictureRect half = HalvedRect(rect);
  const PictureRect rects[6] = {rect, half, half, rect, rect, half};
  for (int i = 0; i < 6; ++i) {
    if (i == 3 && kind != PlaneSetKind::GreyScaleShape) continue;
    // Allocate comes first in the expression, so the remaining planes are still tried after one
    // has failed.
    complete_ = planes_[i].Allocate(rects[i], 0) && complete_;
  }
}

Plane16* PlaneSet16::Get(int index) {
  return index >= 0 && index < 6 ? &planes_[static_cast<size_t>(index)] : nullptr;
}

}  // namespace mpeg4dec
