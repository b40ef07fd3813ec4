#include "rawplayer/shell/frame_watch.h"

#include <QEvent>
#include <utility>

namespace {

// Looked at often while the window system is busy placing, then seldom.
constexpr int kFastPollMs = 20;
constexpr int kSlowPollMs = 250;
constexpr qint64 kFastPollingMs = 5000;
// How long after both frames came a late move is still undone, and how
// often (a window system that insists wins).
constexpr qint64 kSettleMs = 2000;
constexpr int kMaxReplacements = 3;

}  // namespace

FrameWatch::FrameWatch(QWidget* dialog, QWidget* source, std::function<QRect(const QWidget*)> frameOf,
                       std::function<void()> place)
    : QObject(dialog), dialog_(dialog), source_(source), frameOf_(std::move(frameOf)), place_(std::move(place)) {
  dialogFrame_ = Decoration(dialog);
  sourceFrame_ = Decoration(source);
  placedClear_ = !Overlap();
  placedDialog_ = frameOf_(dialog);
  if (Framed()) sinceFramed_.start();
  if (source) source->installEventFilter(this);
  sinceStart_.start();
  connect(&poll_, &QTimer::timeout, this, [this] {
    Check();
    if (Ended() || !dialog_) {
      poll_.stop();
    } else if (poll_.interval() == kFastPollMs && sinceStart_.elapsed() >= kFastPollingMs) {
      poll_.setInterval(kSlowPollMs);
    }
  });
  if (!Ended()) poll_.start(kFastPollMs);
}

bool FrameWatch::Ended() const {
  return !source_ || (Framed() && sinceFramed_.isValid() && sinceFramed_.elapsed() >= kSettleMs);
}

QSize FrameWatch::Decoration(const QWidget* window) const {
  if (!window) return {};
  const QSize frame = frameOf_(window).size() - window->size();
  return frame.width() > 0 || frame.height() > 0 ? frame : QSize();
}

bool FrameWatch::Overlap() const {
  return dialog_ && source_ && frameOf_(dialog_).intersects(frameOf_(source_));
}

void FrameWatch::Place() {
  place_();
  placedClear_ = !Overlap();
  placedDialog_ = dialog_ ? frameOf_(dialog_) : QRect();
}

void FrameWatch::Check() {
  if (Ended() || !dialog_) return;
  const QSize dialogFrame = Decoration(dialog_);
  const QSize sourceFrame = Decoration(source_);
  if (dialogFrame != dialogFrame_ || sourceFrame != sourceFrame_) {
    dialogFrame_ = dialogFrame;
    sourceFrame_ = sourceFrame;
    if (Framed()) sinceFramed_.start();
    Place();
    return;
  }
  // Only the dialog's move is the window system's: the picture is the
  // user's to move.
  if (Framed() && placedClear_ && frameOf_(dialog_) != placedDialog_ && Overlap() &&
      replacements_ < kMaxReplacements) {
    ++replacements_;
    Place();
  }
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
