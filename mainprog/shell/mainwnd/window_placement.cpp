/*
 * Puts the dialog and its information window back at stored positions, dialog first, since the
 * other window is checked against the dialog's frame. If the dialog has no frame yet, a helper
 * object watches its events and repeats both placements once a frame appears.
 */
#include "mainprog/shell/mainwnd/window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "platform/gui/screen_placement.h"

namespace {

// The result is null only when there is no primary screen either, which callers have to check.
QScreen* ScreenAt(const QPoint& point) {
  QScreen* screen = QGuiApplication::screenAt(point);
  return screen ? screen : QGuiApplication::primaryScreen();
}

WindowRect RectOf(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// The frame a window manager adds (nothing yet, or without one).
QSize FrameOf(const QWidget* window) { return window->frameGeometry().size() - window->size(); }

// Tries the stored place first and moves the window beside the dialog only if the two would
// overlap there.
void PlaceInfoBeside(QWidget* dialog, QWidget* info, WindowPoint infoStored) {
  PlaceInWorkArea(info, infoStored);
  // The dialog's frame stands for the information window's, which may not
  // be framed yet.
  const QSize size = info->size() + FrameOf(dialog);
  const QRect infoRect(info->pos(), size);
  if (!infoRect.intersects(dialog->frameGeometry())) return;
  const QScreen* screen = ScreenAt(dialog->frameGeometry().center());
  if (!screen) return;
  const WindowPoint at = PlaceBeside(RectOf(dialog->frameGeometry()), {size.width(), size.height()},
                                     RectOf(screen->availableGeometry()), {RectOf(dialog->frameGeometry())});
  info->move(at.x, at.y);
}

// Places both windows again once the window manager has framed the dialog.
class FramedPlacement : public QObject {
 public:
  FramedPlacement(QWidget* dialog, QWidget* info, WindowPoint mainStored, WindowPoint infoStored)
      : QObject(dialog), dialog_(dialog), info_(info), mainStored_(mainStored), infoStored_(infoStored) {
    // The dialog is also the parent, so the filter is destroyed with it if no frame ever appears.
    dialog->installEventFilter(this);
  }

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::WindowActivate:
        break;
      default:
        return false;
    }
    const QSize frame = FrameOf(dialog_);
    if (frame.width() <= 0 && frame.height() <= 0) return false;
    // Removed before the windows are placed, because moving the dialog raises Move events that
    // would otherwise come back in here.
    dialog_->removeEventFilter(this);
    PlaceInWorkArea(dialog_, mainStored_);
    if (info_) PlaceInfoBeside(dialog_, info_, infoStored_);
    // Deletion is deferred because the object is still inside its own event handler; returning
    // false lets the dialog handle the event as usual.
    deleteLater();
    return false;
  }

 private:
  QWidget* dialog_;
  // Guarded because the information window may be deleted while the frame is awaited; dialog_
  // needs no guard, as it owns this object.
  QPointer<QWidget> info_;
  WindowPoint mainStored_, infoStored_;
};

}  // namespace

void PlaceInWorkArea(QWidget* window, WindowPoint stored) { PlaceOnScreen(window, QPoint(stored.x, stored.y)); }

void PlaceMainWindows(QWidget* dialog, QWidget* info, WindowPoint mainStored, WindowPoint infoStored) {
  PlaceInWorkArea(dialog, mainStored);
  if (info) PlaceInfoBeside(dialog, info, infoStored);
  const QSize frame = FrameOf(dialog);
  if (frame.width() <= 0 && frame.height() <= 0) new FramedPlacement(dialog, info, mainStored, infoStored);
}
