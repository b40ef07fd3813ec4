#pragma once
// A canvas that draws nothing and writes down every call, one line each
// ("LineTo 5 2", "SetPen 0000ff 1"), so the views' drawing can be checked
// without pixels. Colours are written as COLORREF in hex.

#include <string>
#include <vector>

#include "mainprog/backend/render/overlay_canvas.h"

class RecordingCanvas : public OverlayCanvas {
 public:
  const std::vector<std::string>& Calls() const { return calls_; }
  void Clear() { calls_.clear(); }

  void SetPen(COLORREF colour, int width) override;
  void SetNullPen() override;
  void SetBrush(COLORREF colour) override;
  void SetNullBrush() override;
  void SetXorPen(bool on) override;
  void SaveSelection() override;
  void RestoreSelection() override;
  void FillRect(const RECT& rect, COLORREF colour) override;
  void Rectangle(int left, int top, int right, int bottom) override;
  void Ellipse(int left, int top, int right, int bottom) override;
  void Pie(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void Polyline(const CanvasPoint* points, int count) override;
  void SetTextColor(COLORREF colour) override;
  void SetTransparentBackground(bool on) override;
  void SetBackgroundColor(COLORREF colour) override;
  void SelectFont(CanvasFont font) override;
  void DrawText(std::string_view text, const RECT& box, uint32_t flags) override;

 private:
  std::vector<std::string> calls_;
};
