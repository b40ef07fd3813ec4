#pragma once
// Small drawing helpers every codec view's overlays use.

#include "mainprog/backend/render/overlay_canvas.h"

// Gives the canvas back its pen, brush and font when an overlay ends.
class SelectionKept {
 public:
  explicit SelectionKept(OverlayCanvas& canvas) : canvas_(canvas) { canvas_.SaveSelection(); }
  ~SelectionKept() { canvas_.RestoreSelection(); }
  SelectionKept(const SelectionKept&) = delete;
  SelectionKept& operator=(const SelectionKept&) = delete;

 private:
  OverlayCanvas& canvas_;
};

inline void Line(OverlayCanvas& canvas, int x0, int y0, int x1, int y1) {
  canvas.MoveTo(x0, y0);
  canvas.LineTo(x1, y1);
}

inline constexpr COLORREF Grey(int g) { return static_cast<COLORREF>(g) * 0x010101u; }
