/*
 * Joins a Qt scroll bar to the chart's picture positions: ranges and positions pass through scale_
 * on the way in, and user actions leave as HScroll codes. The receiver turns a thumb position back
 * with ToLogicalPos and answers with SetLogicalPos, which moves the thumb. SetScrollRange must
 * come before SetLogicalPos, as it sets the factor.
 */
#include "mainprog/shell/chart/scaled_scroll_bar.h"

#include <algorithm>

#include "platform/gui/control_id.h"

CScaledScrollBar::CScaledScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
  gui::Named(this, 1003);
  setRange(0, 0);
  connect(this, &QAbstractSlider::actionTriggered, this, &CScaledScrollBar::OnAction);
  connect(this, &QAbstractSlider::sliderReleased, this, [this] { emit HScroll(SB_THUMBPOSITION, sliderPosition()); });
}

void CScaledScrollBar::SetScrollRange(const ScrollRange& range) {
  const ScrollRange physical = scale_.SetRange(range);
  // A page of n positions leaves max - n + 1 as the last thumb position.
  const int32_t page = std::max(1, physical.page);
  setPageStep(page);
  // 100 pictures with a page of 40 give 99 - 40 + 1 = 60; a page longer than the stream would fall
  // below min, so the range shrinks to one position.
  setRange(physical.min, std::max(physical.min, physical.max - page + 1));
  setValue(physical.pos);
}

void CScaledScrollBar::SetLogicalPos(int32_t pos) { setValue(scale_.SetLogicalPos(pos)); }

void CScaledScrollBar::OnAction(int action) {
  switch (action) {
    case SliderSingleStepSub: emit HScroll(SB_LINELEFT, 0); break;
    case SliderSingleStepAdd: emit HScroll(SB_LINERIGHT, 0); break;
    case SliderPageStepSub: emit HScroll(SB_PAGELEFT, 0); break;
    case SliderPageStepAdd: emit HScroll(SB_PAGERIGHT, 0); break;
    case SliderToMinimum: emit HScroll(SB_LEFT, 0); break;
    case SliderToMaximum: emit HScroll(SB_RIGHT, 0); break;
    // Qt emits actionTriggered before value() follows, so sliderPosition() is the one that has
    // already moved.
    case SliderMove: emit HScroll(SB_THUMBTRACK, sliderPosition()); break;
    default: break;
  }
}
