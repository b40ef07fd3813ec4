/*
 * Pairs a render surface with a window model to act as a playback window, and supplies the factory
 * that makes such windows. The mutex covers the calls into the model, the title and the client
 * size, while the surface is created outside it. Saving combines the surface's published picture
 * with the model's selection.
 */
#include "mainprog/backend/video/headless_playback_window.h"

HRESULT HeadlessPlaybackWindow::SetPictureSize(int width, int height) {
  bool changed;
  {
    std::lock_guard lock(lock_);
    changed = model_.SetPictureSize(width, height);
  }
  // An unchanged size still goes on to create the surface when there is none yet.
  if (!changed && surface_.IsCreated()) return S_OK;
  return surface_.Create(width, height, RenderSurface::Creation::kPictureSize);
}

void HeadlessPlaybackWindow::UpdateWindowSize(int width, int height, int scaleMode) {
  std::lock_guard lock(lock_);
  model_.SetPictureSize(width, height);
  client_ = model_.ClientSize(scaleMode);
}

void HeadlessPlaybackWindow::SetTitle(const std::string& title) {
  std::lock_guard lock(lock_);
  title_ = title;
}

std::string HeadlessPlaybackWindow::Title() const {
  std::lock_guard lock(lock_);
  return title_;
}

WindowSize HeadlessPlaybackWindow::ClientSize() const {
  std::lock_guard lock(lock_);
  return client_;
}

HRESULT HeadlessPlaybackWindow::SaveBitmap(const std::string& path) {
  std::lock_guard lock(lock_);
  return model_.SaveBitmap(path, surface_.Published());
}

RECT HeadlessPlaybackWindow::Selection() {
  std::lock_guard lock(lock_);
  return model_.Selection().GetRect();
}

std::unique_ptr<PlaybackWindow> HeadlessWindowFactory::Create(int width, int height, CodecView*, HRESULT* hr) {
  // The failure code is used up by one call, so the Create after it goes ahead normally.
  if (FAILED(failNext)) {
    if (hr) *hr = failNext;
    failNext = S_OK;
    return nullptr;
  }
  auto window = std::make_unique<HeadlessPlaybackWindow>(notifier_);
  window->SetPictureSize(width, height);
  HRESULT created = window->Surface().Create(width, height, RenderSurface::Creation::kWindow);
  if (hr) *hr = created;
  if (FAILED(created)) return nullptr;
  // The caller owns the window; `last_` merely points at it and is good just as long as the caller
  // keeps it.
  last_ = window.get();
  return window;
}
