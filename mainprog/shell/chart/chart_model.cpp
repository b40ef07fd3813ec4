/*
 * Keeps first_, the stream position drawn at the left edge, and moves it when the zoom, the scroll
 * bar or the current picture asks for it. Most moves also pass the new position to the scroll bar
 * and request a redraw; ScrollTo leaves the scroll bar alone. While no stream is open, scrolling
 * and refreshing return early, so the scroll bar pointer is used there only after Attach has set
 * it together with the source.
 */
#include "mainprog/shell/chart/chart_model.h"

#include <algorithm>

#include "mainprog/shell/chart/chart_geometry.h"

HRESULT ChartModel::Attach(const ChartSource* source, ChartScrollBar* scrollBar) {
  if (source == nullptr || scrollBar == nullptr) return E_POINTER;
  source_ = source;
  scrollBar_ = scrollBar;
  Reset();
  return S_OK;
}

void ChartModel::Redraw() const {
  if (redraw_) redraw_();
}

void ChartModel::Reset() {
  if (IsOpen()) {
    first_ = 0;
    Redraw();
  }
  // The range goes before the position, because it sets the factor by which the scroll bar
  // converts positions.
  SetupScrollBar();
  if (scrollBar_ != nullptr) scrollBar_->SetLogicalPos(first_);
  Redraw();
}

void ChartModel::SetZoom(int level) {
  if (level < 0 || level >= chart::kZoomLevels) return;
  // Stored even while no stream is open; Reset does not touch the zoom, so the level holds for the
  // next stream.
  zoom_ = level;
  first_ = 0;
  if (!IsOpen()) return;
  SetupScrollBar();
  Refresh(true, true);
  // Refresh moves the scroll bar only when it has to change first_; if the current picture is on
  // the first page, position 0 is sent here.
  scrollBar_->SetLogicalPos(first_);
}

void ChartModel::SetupScrollBar() {
  if (!IsOpen() || scrollBar_ == nullptr) return;
  scrollBar_->SetScrollRange({0, source_->FrameCount() - 1, chart::PageFrames(zoom_), 0});
}

void ChartModel::Refresh(bool ensureVisible, bool center) {
  if (!IsOpen()) return;
  const int32_t c = source_->CurrentIndex();
  const int32_t p = chart::PageFrames(zoom_);
  const int32_t count = source_->FrameCount();
  if (ensureVisible && (c < first_ || c >= int64_t(first_) + p)) {
    // With 100 pictures and a page of 40, centring gives first_ 30 for picture 50, and 100 - 40 =
    // 60 for picture 90. Without centring the chart moves just far enough: from first_ 0, picture
    // 45 gives 45 - 40 + 1 = 6.
    if (center)
      // Near the end the last page is shown whole; a stream shorter than a
      // page starts left of the picture, leaving the first columns empty.
      first_ = c + p / 2 < count ? std::max(0, c - p / 2) : count - p;
    else
      first_ = c < first_ ? c : c - p + 1;
    Redraw();
    scrollBar_->SetLogicalPos(first_);
  } else {
    Redraw();
  }
}

int32_t ChartModel::GetVisibleEnd() const {
  const int32_t count = source_ != nullptr ? source_->FrameCount() : 0;
  return std::min<int64_t>(count, int64_t(first_) + chart::PageFrames(zoom_));
}

void ChartModel::ScrollTo(int32_t index) {
  if (!IsOpen()) return;
  first_ = index;
  Redraw();
}

void ChartModel::OnHScroll(int code, int32_t thumbPosition) {
  if (!IsOpen()) return;
  const int32_t count = source_->FrameCount();
  const int32_t p = chart::PageFrames(zoom_);
  // Steps start from the logical position, so on a scaled scroll bar a line step still moves by
  // one picture and not by one thumb unit.
  int32_t pos = scrollBar_->GetLogicalPos();
  switch (code) {
    case SB_LINELEFT:
      if (pos > 0) --pos;
      break;
    case SB_LINERIGHT:
      if (pos < count - p) ++pos;
      break;
    case SB_PAGELEFT:
      if (pos > 0) pos = std::max(0, pos - p);
      break;
    case SB_PAGERIGHT:
      if (pos < count) pos = std::min<int64_t>(count, int64_t(pos) + p);
      break;
    case SB_LEFT:
      pos = 0;
      break;
    case SB_RIGHT:
      pos = count;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      pos = std::min(count, std::max(0, scrollBar_->ToLogicalPos(thumbPosition)));
      break;
    default:
      break;
  }
  scrollBar_->SetLogicalPos(pos);
  first_ = pos;
  Redraw();
}

std::optional<int32_t> ChartModel::IndexAt(int x) const {
  if (!IsOpen() || x < 0) return std::nullopt;
  const int64_t index = int64_t(first_) + x / chart::BarWidth(zoom_);
  // The index is negative over the empty columns of a short centred stream: with first_ at -30 and
  // 16-pixel bars, x = 479 gives -1 and x = 480 gives picture 0.
  if (index < 0 || index >= source_->FrameCount()) return std::nullopt;
  return static_cast<int32_t>(index);
}
