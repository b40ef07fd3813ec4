#include "mainprog/backend/video/mb_selection.h"

#include <algorithm>

bool MbSelection::SetRect(const RECT& rect) {
  if (frozen_) return false;
  if (rect.left == rect_.left && rect.top == rect_.top && rect.right == rect_.right && rect.bottom == rect_.bottom)
    return false;
  rect_ = rect;
  return true;
}

void XorOutline(uint8_t* bits, ptrdiff_t pitch, int width, int height, const RECT& rect) {
  if (!bits || rect.right < rect.left || rect.bottom < rect.top) return;
  auto invert = [&](int64_t x, int64_t y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = bits + y * pitch + x * 4;
    p[0] ^= 0xFF;
    p[1] ^= 0xFF;
    p[2] ^= 0xFF;
  };
  const int64_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
  auto clampX = [&](int64_t x) { return std::clamp<int64_t>(x, -1, width); };
  auto clampY = [&](int64_t y) { return std::clamp<int64_t>(y, -1, height); };
  for (int64_t x = clampX(l); x < clampX(r); ++x) invert(x, t);          // top, to the right
  for (int64_t y = clampY(t); y < clampY(b); ++y) invert(r, y);          // right, downwards
  for (int64_t x = clampX(r); x > clampX(l); --x) invert(x, b);          // bottom, to the left
  for (int64_t y = clampY(b); y > clampY(t); --y) invert(l, y);          // left, upwards
  // A rectangle of no width or height is a single point, drawn by none of
  // the lines above.
}
