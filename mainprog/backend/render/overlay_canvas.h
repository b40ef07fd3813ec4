#pragma once
// What the codec views draw their overlays with: the small part of a
// Windows device context they use, on the picture being shown. Points are
// picture pixels; colours are COLORREF. Lines leave out their end point,
// rectangles and ellipses their right and bottom edge, as on Windows.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/dshow/types.h"
#include "platform/gui/colorref.h"

// DrawText flags the views use, with their Windows values.
enum : uint32_t {
  DT_CENTER = 0x1,
  DT_RIGHT = 0x2,
  DT_VCENTER = 0x4,
  DT_SINGLELINE = 0x20,
  DT_NOPREFIX = 0x800,
  DT_END_ELLIPSIS = 0x8000,
};

struct CanvasPoint {
  int x = 0, y = 0;
};

// The monospaced overlay fonts: 14 and 11 pixels high, plain or bold.
enum class CanvasFont { kNormal14, kBold14, kNormal11, kBold11 };

class OverlayCanvas {
 public:
  virtual ~OverlayCanvas() = default;

  // A solid pen of width 0 to 3 (0 and 1 draw one pixel), or none.
  virtual void SetPen(COLORREF colour, int width) = 0;
  virtual void SetNullPen() = 0;
  // A solid brush for the inside of rectangles, ellipses and pies, or none.
  virtual void SetBrush(COLORREF colour) = 0;
  virtual void SetNullBrush() = 0;
  // Lines and outlines combine with the picture by exclusive or.
  virtual void SetXorPen(bool on) = 0;
  // Keeps the pen, brush and font in use until the matching
  // RestoreSelection gives them back; pairs nest.
  virtual void SaveSelection() = 0;
  virtual void RestoreSelection() = 0;

  virtual void FillRect(const RECT& rect, COLORREF colour) = 0;
  virtual void Rectangle(int left, int top, int right, int bottom) = 0;
  virtual void Ellipse(int left, int top, int right, int bottom) = 0;
  // The wedge of the ellipse from the radial through (x1, y1) counter-
  // clockwise to the radial through (x2, y2).
  virtual void Pie(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) = 0;
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;
  virtual void Polyline(const CanvasPoint* points, int count) = 0;

  virtual void SetTextColor(COLORREF colour) = 0;
  // With a transparent background text leaves the pixels between its
  // strokes alone; otherwise its cells are filled with the background
  // colour first.
  virtual void SetTransparentBackground(bool on) = 0;
  virtual void SetBackgroundColor(COLORREF colour) = 0;
  virtual void SelectFont(CanvasFont font) = 0;
  // One line of text in `box` (clipped to it), placed by the DT_ flags.
  virtual void DrawText(std::string_view text, const RECT& box, uint32_t flags) = 0;
};
