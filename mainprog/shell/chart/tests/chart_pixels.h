#pragma once
// Reading a painted chart back: how high a column is drawn, and colours as
// COLORREF.

#include <QImage>

#include "mainprog/shell/chart/chart_geometry.h"
#include "platform/gui/qt_color.h"

inline COLORREF PixelAt(const QImage& image, int x, int y) { return ToColorRef(image.pixelColor(x, y)); }

// The height of what is drawn in column x over the background: from the
// first pixel that differs, counted from the top, to the bottom.
inline int DrawnHeight(const QImage& image, int x, COLORREF background) {
  for (int y = 0; y < chart::kHeight; ++y)
    if (PixelAt(image, x, y) != background) return chart::kHeight - y;
  return 0;
}
