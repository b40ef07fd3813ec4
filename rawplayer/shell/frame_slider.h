#pragma once
// The frame slider: a wheel turn over it first shows the position it has
// now, then moves; releasing it shows the position it was left at.

#include <QSlider>
#include <functional>

class CFrameSlider : public QSlider {
 public:
  explicit CFrameSlider(QWidget* parent);

  // Called with the slider's position: before a wheel turn moves it, and
  // when the mouse lets it go.
  std::function<void(int)> onWheel;
  std::function<void(int)> onRelease;

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};
