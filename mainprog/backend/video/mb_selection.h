#pragma once
// The macroblock outlined in the video window: it follows the mouse until a
// click freezes it, and the next click releases it.

#include "platform/dshow/types.h"

class MbSelection {
 public:
  void Init() { *this = MbSelection(); }
  void ToggleFrozen() { frozen_ = !frozen_; }
  bool IsFrozen() const { return frozen_; }
  bool IsVisible() const { return visible_; }
  const RECT& GetRect() const { return rect_; }
  // True when the rectangle changed; ignored while frozen or when equal.
  bool SetRect(const RECT& rect);

 private:
  bool frozen_ = false;
  bool visible_ = true;
  RECT rect_{-1, -1, -2, -2};
};

// The outline of `rect` as the window draws it: the lines (left, top) →
// (right, top) → (right, bottom) → (left, bottom) → (left, top), each
// without its end point, so every pixel of the border once. `bits` holds
// width × height pixels of B, G, R, x, `pitch` bytes a row; the border
// pixels' colour bytes are inverted (a white pen by exclusive or) where
// they lie inside the picture.
void XorOutline(uint8_t* bits, ptrdiff_t pitch, int width, int height, const RECT& rect);
