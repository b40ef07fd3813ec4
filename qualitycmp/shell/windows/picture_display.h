#pragma once
// The display behind a picture window: an RGB32 render surface shared by
// the window, which paints on the user interface's thread, and whoever
// draws (a source's streaming thread, the session). Drawing goes into a
// back buffer and Present publishes it; at most one repaint is on its way
// to the window at a time, and it shows whatever was published last.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include <QPointer>

#include "mainprog/backend/render/render_surface.h"
#include "qualitycmp/core/picture_memory.h"

class CSourceWindow;

class PictureDisplay : public std::enable_shared_from_this<PictureDisplay> {
 public:
  // Surfaces of width × height pixels; fails for lack of memory or a size
  // that is not a picture.
  HRESULT Create(int width, int height);
  bool IsCreated() const { return surface_.IsCreated(); }
  int Width() const { return surface_.Width(); }
  int Height() const { return surface_.Height(); }

  // Any thread; E_POINTER without surfaces. The locked buffer stays the
  // caller's until Present.
  HRESULT Lock(uint8_t** bits, ptrdiff_t* pitch);
  HRESULT Unlock() { return surface_.UnlockRenderSurface(); }
  HRESULT Present();
  // Copies a whole picture (rows 4·width bytes apart) and presents it;
  // E_INVALIDARG for a picture of another size.
  HRESULT Show(const uint8_t* rgb, int width, int height);

  std::shared_ptr<const RgbPicture> Published() const { return surface_.Published(); }

  // User interface thread: the window repaints are sent to.
  void SetWindow(CSourceWindow* window);

 private:
  // Serialises the drawing sides (a window may be drawn by more than one).
  std::mutex drawLock_;
  RenderSurface surface_{nullptr, AllocateLargePictureBits};
  std::atomic<bool> repaintPending_{false};
  QPointer<CSourceWindow> window_;  // user interface thread only
};
