/*
 * Gives rendering code a view with predictable answers. The constructor fixes the grid, from which
 * the outlines and rectangles are computed. Until FetchPictureData has been called, macroblock
 * text, headers and statistics answer E_POINTER.
 */
#pragma once
// A codec view without a decoder: pictures of a fixed macroblock grid,
// overlays that outline every macroblock, answers written down.

#include <atomic>
#include <string>

#include "mainprog/backend/render/codec_view.h"

namespace pelisk_test {

class FakeCodecView : public CodecView {
 public:
  FakeCodecView(int width, int height) {
    width_ = width;
    height_ = height;
    // Whole macroblocks only: a width of 40 gives 2, and the last 8 columns belong to none.
    widthInMbs_ = width / 16;
    heightInMbs_ = height / 16;
  }

  bool solidFields = false;
  COLORREF outline = RGB(255, 0, 0);
  // Atomic, so a test can poll it while another thread draws.
  std::atomic<int> draws{0};

  HRESULT FetchPictureData() override {
    std::lock_guard lock(lock_);
    picturePresent_ = true;
    return S_OK;
  }
  // One outline a macroblock, the way the type overlays draw.
  HRESULT DrawOverlays(OverlayCanvas& canvas) override {
    std::lock_guard lock(lock_);
    ++draws;
    canvas.SetPen(outline, 0);
    for (int my = 0; my < heightInMbs_; ++my)
      for (int mx = 0; mx < widthInMbs_; ++mx) {
        // Draws the top and right edges only: block (1, 0) goes from (16, 0) to (31, 0) to (31,
        // 15).
        const int l = mx * 16, t = my * 16;
        canvas.MoveTo(l, t);
        canvas.LineTo(l + 15, t);
        canvas.LineTo(l + 15, t + 15);
      }
    return S_OK;
  }
  RECT* GetMbRect(RECT* rect, int x, int y) override {
    std::lock_guard lock(lock_);
    // A point outside the grid gets the first block. Inside, it is rounded down to 16: (37, 20)
    // gives left 32, top 16, right 48, bottom 32.
    if (x < 0 || y < 0 || x >= widthInMbs_ * 16 || y >= heightInMbs_ * 16)
      *rect = RECT{0, 0, 16, 16};
    else
      *rect = RECT{x / 16 * 16, y / 16 * 16, x / 16 * 16 + 16, y / 16 * 16 + 16};
    return rect;
  }
  int IsInterlacedPicture() override { return solidFields ? 1 : 0; }
  bool UseSolidFields() override { return solidFields; }
  HRESULT GetMbInfoText(int x, int y, std::string* text) override {
    std::lock_guard lock(lock_);
    if (!picturePresent_) return E_POINTER;
    *text = std::to_string(x) + "," + std::to_string(y);
    return S_OK;
  }
  HRESULT FillHeadersTree(HeaderTreeTarget*) override { return picturePresent_ ? S_OK : E_POINTER; }
  HRESULT GetStatistics(FrameStatistics*) override { return picturePresent_ ? S_OK : E_POINTER; }
  HRESULT GetFileInfoText(StreamDescription*) override { return S_OK; }

  IBaseFilter* Decoder() const { return decoder_; }
  bool HoldsDecoderExtra() const { return decoderExtra_ != nullptr; }
};

}  // namespace pelisk_test
