#pragma once
// ChartModel: which pictures the chart bar shows — the first one at the left
// edge and the zoom — kept in step with the current picture and with its
// scroll bar. Qt-free; the widget paints what it says and forwards clicks.

#include <cstdint>
#include <functional>
#include <optional>

#include "mainprog/shell/chart/chart_source.h"
#include "mainprog/shell/chart/scroll_scale.h"
#include "platform/com/hresult.h"

// The scroll bar codes of a horizontal scroll message.
enum ScrollCode : int {
  SB_LINELEFT = 0,
  SB_LINERIGHT = 1,
  SB_PAGELEFT = 2,
  SB_PAGERIGHT = 3,
  SB_THUMBPOSITION = 4,
  SB_THUMBTRACK = 5,
  SB_LEFT = 6,
  SB_RIGHT = 7,
  SB_ENDSCROLL = 8,
};

// What the chart asks of its scroll bar (logical positions: pictures).
class ChartScrollBar {
 public:
  virtual ~ChartScrollBar() = default;
  virtual void SetScrollRange(const ScrollRange& range) = 0;
  virtual void SetLogicalPos(int32_t pos) = 0;
  virtual int32_t GetLogicalPos() const = 0;
  virtual int32_t ToLogicalPos(int32_t physical) const = 0;
};

class ChartModel {
 public:
  // E_POINTER (and nothing stored) when either is null; else as Reset.
  HRESULT Attach(const ChartSource* source, ChartScrollBar* scrollBar);
  // Called whenever the picture must be drawn again.
  void SetRedraw(std::function<void()> redraw) { redraw_ = std::move(redraw); }

  // After a stream was opened or closed: back to the start.
  void Reset();
  // Levels outside 0..4 are ignored.
  void SetZoom(int level);
  void SetupScrollBar();
  // Redraws; with `ensureVisible`, first scrolls the current picture into
  // view (into the middle with `center`).
  void Refresh(bool ensureVisible, bool center);
  // One past the last shown picture.
  int32_t GetVisibleEnd() const;
  void ScrollTo(int32_t index);
  void OnHScroll(int code, int32_t thumbPosition);
  // The picture under x, none right of the last one or without a stream.
  std::optional<int32_t> IndexAt(int x) const;

  int32_t First() const { return first_; }
  int Zoom() const { return zoom_; }

 private:
  bool IsOpen() const { return source_ != nullptr && source_->IsOpen(); }
  void Redraw() const;

  int32_t first_ = 0;
  int zoom_ = 0;
  const ChartSource* source_ = nullptr;
  ChartScrollBar* scrollBar_ = nullptr;
  std::function<void()> redraw_;
};
