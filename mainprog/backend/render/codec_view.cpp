/*
 * Binds a codec view to its decoder and settings and answers whether any overlay is due.
 */
#include "mainprog/backend/render/codec_view.h"

HRESULT CodecView::Connect(IBaseFilter* decoder, const SettingsStore* settings) {
  // The mutex is recursive, so a derived view may already hold it when it calls this.
  std::lock_guard lock(lock_);
  if (!decoder || !settings) return E_FAIL;
  // Not every decoder has it, and nothing depends on it.
  ComPtr<IUnknown> extra;
  if (SUCCEEDED(decoder->QueryInterface(IID_DecoderExtra, extra.ReleaseAndGetVoidAddress()))) decoderExtra_ = extra;
  decoder_ = decoder;
  settings_ = settings;
  return S_OK;
}

bool CodecView::DrawsSwitchedOnOverlays() {
  std::lock_guard lock(lock_);
  // The null checks come first because Current() is called through settings_.
  return decoder_ && settings_ && picturePresent_ && AnyOverlaySwitchedOn(*settings_->Current());
}

bool AnyOverlaySwitchedOn(const AppSettings& s) {
  return s.m_bMbQuantVisible || s.m_bMbSizeVisible || s.m_bMbSliceBndVisible || s.m_bMbTypesVisible ||
         s.m_bMbPartitionVisible || s.m_bMbMVectorsVisible || s.m_bFirstRefIDVisible;
}
