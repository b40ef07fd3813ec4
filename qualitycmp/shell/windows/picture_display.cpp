/*
 * Publishes drawn pictures and has the window paint them on the application's thread. Drawing
 * fills the surface's back buffer and Present publishes it, then queues one call that lets the
 * window fetch the latest picture. drawLock_ guards the surface during creation, locking, copying
 * and publishing, while repaintPending_ merges repaints that pile up.
 */
#include "qualitycmp/shell/windows/picture_display.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <cstring>

#include "qualitycmp/shell/windows/source_window.h"

HRESULT PictureDisplay::Create(int width, int height) {
  std::lock_guard hold(drawLock_);
  return surface_.Create(width, height);
}

void PictureDisplay::SetWindow(CSourceWindow* window) { window_ = window; }

HRESULT PictureDisplay::Lock(uint8_t** bits, ptrdiff_t* pitch) {
  std::lock_guard hold(drawLock_);
  return surface_.LockRenderSurface(bits, pitch);
}

HRESULT PictureDisplay::Present() {
  HRESULT hr;
  {
    std::lock_guard hold(drawLock_);
    hr = surface_.Present();
  }
  if (FAILED(hr)) return hr;
  // One repaint on its way is enough: it paints the latest picture.
  if (repaintPending_.exchange(true, std::memory_order_acq_rel)) return hr;
  auto* app = QCoreApplication::instance();
  if (!app) return hr;
  QMetaObject::invokeMethod(
      app,
      [weak = weak_from_this()] {
        auto display = weak.lock();
        if (!display) return;
        // Cleared before painting: a picture published while ShowLatest runs then queues a further
        // repaint instead of being missed.
        display->repaintPending_.store(false, std::memory_order_release);
        if (display->window_) display->window_->ShowLatest();
      },
      Qt::QueuedConnection);
  return hr;
}

HRESULT PictureDisplay::Show(const uint8_t* rgb, int width, int height) {
  if (!rgb) return E_POINTER;
  {
    std::lock_guard hold(drawLock_);
    if (!surface_.IsCreated()) return E_POINTER;
    if (width != surface_.Width() || height != surface_.Height()) return E_INVALIDARG;
    uint8_t* bits = nullptr;
    ptrdiff_t pitch = 0;
    const HRESULT hr = surface_.LockRenderSurface(&bits, &pitch);
    if (FAILED(hr)) return hr;
    const size_t row = size_t(width) * 4;
    // Row by row, because the surface's pitch need not be 4·width; at width 64 the source rows
    // start 256 bytes apart.
    for (int y = 0; y < height; ++y) std::memcpy(bits + y * pitch, rgb + y * row, row);
    surface_.UnlockRenderSurface();
  }
  // Called after the block ends because Present takes drawLock_ itself, and a std::mutex must not
  // be locked twice by one thread.
  return Present();
}
