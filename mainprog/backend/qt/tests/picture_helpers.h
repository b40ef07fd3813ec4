#pragma once
// Published pictures for the window tests.

#include <QImage>
#include <cstring>

#include "mainprog/backend/render/render_surface.h"
#include "mainprog/backend/video/mb_selection.h"

namespace pelisk_test {

// Draws `paint(x, y)` (0x00RRGGBB) into the back buffer and publishes it.
template <class Paint>
void PublishPicture(RenderSurface& surface, Paint paint) {
  uint8_t* bits = nullptr;
  ptrdiff_t pitch = 0;
  int w = 0, h = 0;
  if (FAILED(surface.LockRenderSurface(&bits, &pitch, &w, &h))) return;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = paint(x, y);
      std::memcpy(bits + y * pitch + x * 4, &c, 4);
    }
  surface.UnlockRenderSurface();
  surface.Present();
}

// The published picture as an image, with the outline of `rect` drawn as
// the window draws it, scaled by whole factors with nearest pixels.
inline QImage Expected(const RgbPicture& picture, const RECT& rect, int factor) {
  QImage copy(picture.width, picture.height, QImage::Format_RGB32);
  for (int y = 0; y < picture.height; ++y) std::memcpy(copy.scanLine(y), picture.Row(y), size_t(picture.width) * 4);
  XorOutline(copy.bits(), copy.bytesPerLine(), copy.width(), copy.height(), rect);
  QImage scaled(picture.width * factor, picture.height * factor, QImage::Format_RGB32);
  for (int y = 0; y < scaled.height(); ++y)
    for (int x = 0; x < scaled.width(); ++x) scaled.setPixel(x, y, copy.pixel(x / factor, y / factor));
  return scaled;
}

}  // namespace pelisk_test
