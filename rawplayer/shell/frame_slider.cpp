/*
 * Reports value() to two optional callbacks: onWheel before QSlider handles the event, onRelease
 * after it has.
 */
#include "rawplayer/shell/frame_slider.h"

CFrameSlider::CFrameSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

void CFrameSlider::wheelEvent(QWheelEvent* event) {
  if (onWheel) onWheel(value());
  QSlider::wheelEvent(event);
}

void CFrameSlider::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  if (onRelease) onRelease(value());
}
