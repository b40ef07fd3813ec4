#pragma once
// The surface of one picture window: a 32-bit RGB picture of the window's
// picture size that frames are converted into and overlays drawn on, shown
// scaled to the window, and saved as a bitmap file.

#include <QImage>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/com/hresult.h"

class CQorvDisplay {
 public:
  HRESULT Create(int width, int height);
  void Release();
  bool IsCreated() const { return !surface_.isNull(); }

  // The surface's pixels for writing, cleared to black first; null without
  // a surface.
  uint8_t* Lock(ptrdiff_t* pitch);
  void Unlock() {}
  void Clear(int grey);
  // Shows the surface: asks its window to repaint.
  void Present() const;
  HRESULT SaveBitmap(const std::string& path) const;

  QImage& Surface() { return surface_; }
  const QImage& Surface() const { return surface_; }
  // What Present calls; the window sets it.
  std::function<void()> presenter;

 private:
  QImage surface_;
};
