#include "rawplayer/shell/qorv_display.h"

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

uint8_t* CQorvDisplay::Lock(ptrdiff_t* pitch) {
  if (surface_.isNull()) return nullptr;
  surface_.fill(Qt::black);
  *pitch = surface_.bytesPerLine();
  return surface_.bits();
}

void CQorvDisplay::Clear(int grey) {
  if (!surface_.isNull()) surface_.fill(QColor(grey, grey, grey));
}

void CQorvDisplay::Present() const {
  if (presenter) presenter();
}

HRESULT CQorvDisplay::SaveBitmap(const std::string& path) const {
  if (surface_.isNull()) return E_POINTER;
  return WriteBitmapFile(path, surface_.constBits(), surface_.bytesPerLine(), surface_.width(), surface_.height());
}
