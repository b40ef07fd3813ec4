/*
 * Holds one picture window's pixels in a QImage, where a null image means that there is no
 * surface. A frame is written through Lock, overlays are drawn on Surface, and Present then runs
 * the callback installed by the window.
 */
#include "rawplayer/shell/qorv_display.h"

#include <algorithm>
#include <cstring>

#include "platform/gui/bitmap_file.h"

HRESULT CQorvDisplay::Create(int width, int height) {
  Release();
  if (width <= 0 || height <= 0) return E_FAIL;
  surface_ = QImage(width, height, QImage::Format_RGB32);
  if (surface_.isNull()) return E_FAIL;
  surface_.fill(Qt::black);
  return S_OK;
}

void CQorvDisplay::Release() { surface_ = QImage(); }

// Filled here rather than with QImage::fill, which hands a large picture to
// a thread pool: for one frame the hand-over costs more than the fill.
uint8_t* CQorvDisplay::Lock(ptrdiff_t* pitch) {
  if (surface_.isNull()) return nullptr;
  *pitch = surface_.bytesPerLine();
  // The non-const bits() detaches a shared image, so copies of it taken earlier keep their pixels.
  uint8_t* bits = surface_.bits();
  std::memset(bits, 0, static_cast<size_t>(*pitch) * static_cast<size_t>(surface_.height()));
  return bits;
}

void CQorvDisplay::Clear(int grey) {
  if (surface_.isNull()) return;
  // Repeats the low byte in the three colours under an opaque top byte: 0x80 gives 0xFF808080, and
  // so does 0x180.
  const uint32_t pixel = 0xFF000000u | static_cast<uint32_t>(grey & 0xFF) * 0x010101u;
  for (int y = 0; y < surface_.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(surface_.scanLine(y));
    std::fill(row, row + surface_.width(), pixel);
  }
}

void CQorvDisplay::Present() const {
  if (presenter) presenter();
}

HRESULT CQorvDisplay::SaveBitmap(const std::string& path) const {
  if (surface_.isNull()) return E_POINTER;
  return WriteBitmapFile(path, surface_.constBits(), surface_.bytesPerLine(), surface_.width(), surface_.height());
}
