#pragma once
// A codec view that shows the picture alone: no overlays, no figures of
// its own, the macroblock under a point from the 16 × 16 grid. It stands
// in for the codec views until they exist, so a stream can be opened and
// looked at.

#include <memory>
#include <mutex>
#include <string>

#include "mainprog/backend/graph/graph_manager_ports.h"
#include "mainprog/backend/render/codec_view.h"

class PictureOnlyView : public CodecView {
 public:
  HRESULT FetchPictureData() override {
    std::lock_guard lock(lock_);
    picturePresent_ = true;
    return S_OK;
  }
  HRESULT DrawOverlays(OverlayCanvas&) override { return S_OK; }
  bool DrawsOverlays() override { return false; }
  RECT* GetMbRect(RECT* rect, int x, int y) override {
    if (x < 0 || y < 0)
      *rect = RECT{0, 0, 16, 16};
    else
      *rect = RECT{x / 16 * 16, y / 16 * 16, x / 16 * 16 + 16, y / 16 * 16 + 16};
    return rect;
  }
  int IsInterlacedPicture() override { return 0; }
  bool UseSolidFields() override { return false; }
  HRESULT GetMbInfoText(int, int, std::string*) override { return E_NOTIMPL; }
  HRESULT FillHeadersTree(HeaderTreeTarget*) override { return E_NOTIMPL; }
  HRESULT GetStatistics(FrameStatistics*) override {
    std::lock_guard lock(lock_);
    return picturePresent_ ? S_OK : E_POINTER;
  }
  HRESULT GetFileInfoText(StreamDescription*) override { return S_OK; }
};

class PictureOnlyViews : public CodecViewFactory {
 public:
  std::unique_ptr<CodecView> Create(int) override { return std::make_unique<PictureOnlyView>(); }
};
