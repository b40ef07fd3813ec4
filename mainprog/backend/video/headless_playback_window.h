#pragma once
// The video window without a widget: the render surface and the window
// model, for programs and tests that show no window. It keeps what it was
// told (title, show command, window size) for its caller to read.

#include <atomic>
#include <mutex>

#include "mainprog/backend/graph/graph_manager_ports.h"
#include "mainprog/backend/video/video_window_model.h"

class HeadlessPlaybackWindow : public PlaybackWindow {
 public:
  explicit HeadlessPlaybackWindow(Notifier* notifier = nullptr) : surface_(notifier), model_(nullptr) {}

  RenderSurface& Surface() override { return surface_; }
  OverlayTarget* Overlays() override { return nullptr; }
  HRESULT SetPictureSize(int width, int height) override;
  void PicturePublished() override { published_.fetch_add(1, std::memory_order_relaxed); }
  void UpdateWindowSize(int width, int height, int scaleMode) override;
  void Show(int showCommand) override { showCommand_ = showCommand; }
  void SetTitle(const std::string& title) override;
  HRESULT SaveBitmap(const std::string& path) override;
  RECT Selection() override;

  int64_t Published() const { return published_.load(std::memory_order_relaxed); }
  int ShowCommand() const { return showCommand_; }
  std::string Title() const;
  WindowSize ClientSize() const;

 private:
  RenderSurface surface_;
  mutable std::mutex lock_;  // guards the model and the texts
  VideoWindowModel model_;
  std::string title_;
  WindowSize client_;
  std::atomic<int64_t> published_{0};
  std::atomic<int> showCommand_{0};
};

// Makes headless windows; the last one made stays reachable for tests.
class HeadlessWindowFactory : public VideoWindowFactory {
 public:
  explicit HeadlessWindowFactory(Notifier* notifier = nullptr) : notifier_(notifier) {}
  std::unique_ptr<PlaybackWindow> Create(int width, int height, CodecView* view, HRESULT* hr) override;
  HeadlessPlaybackWindow* Last() const { return last_; }
  // The next Create fails with this code (S_OK: they succeed).
  HRESULT failNext = S_OK;

 private:
  Notifier* notifier_;
  HeadlessPlaybackWindow* last_ = nullptr;
};
