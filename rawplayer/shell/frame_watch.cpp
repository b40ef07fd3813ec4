#include "rawplayer/shell/frame_watch.h"

#include <QEvent>
#include <utility>

FrameWatch::FrameWatch(QWidget* dialog, QWidget* source, std::function<QRect(const QWidget*)> frameOf,
                       std::function<void()> place)
    : QObject(dialog), dialog_(dialog), source_(source), frameOf_(std::move(frameOf)), place_(std::move(place)) {
  dialogFramed_ = FramedNow(dialog);
  sourceFramed_ = FramedNow(source);
  if (source) source->installEventFilter(this);
  // A window system that frames nothing is given up on after a while.
  constexpr int kPollMs = 20;
  constexpr int kPolls = 250;
  connect(&poll_, &QTimer::timeout, this, [this] {
    Check();
    if (Ended() || !dialog_ || ++polls_ >= kPolls) poll_.stop();
  });
  if (!Ended()) poll_.start(kPollMs);
}

bool FrameWatch::FramedNow(const QWidget* window) const {
  if (!window) return false;
  const QSize frame = frameOf_(window).size() - window->size();
  return frame.width() > 0 || frame.height() > 0;
}

void FrameWatch::Check() {
  if (Ended() || !dialog_) return;
  const bool dialogFramed = FramedNow(dialog_);
  const bool sourceFramed = FramedNow(source_);
  if (dialogFramed == dialogFramed_ && sourceFramed == sourceFramed_) return;
  dialogFramed_ = dialogFramed;
  sourceFramed_ = sourceFramed;
  place_();
}

bool FrameWatch::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
      Check();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
