#pragma once
// Watches a newly placed source window and the main dialog for the frames
// the window system puts round them, which it may do only after they were
// placed: a placement made before counted no frame, or took the dialog's
// for the source window's. Each frame that comes places them again; the
// watch ends once both have theirs, or the source window goes. A frame may
// come without any event on the window (the window system says its size
// apart from the move), so the frames are also looked at on a timer.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <functional>

class FrameWatch : public QObject {
 public:
  // `frameOf` gives a window's frame, `place` places the windows again.
  FrameWatch(QWidget* dialog, QWidget* source, std::function<QRect(const QWidget*)> frameOf,
             std::function<void()> place);

  bool Ended() const { return !source_ || (dialogFramed_ && sourceFramed_); }

  // A move, resize or show of either window: the frames are looked at.
  void Check();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool FramedNow(const QWidget* window) const;

  QPointer<QWidget> dialog_;
  QPointer<QWidget> source_;
  std::function<QRect(const QWidget*)> frameOf_;
  std::function<void()> place_;
  bool dialogFramed_;
  bool sourceFramed_;
  QTimer poll_;
  int polls_ = 0;
};
