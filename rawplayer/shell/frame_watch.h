#pragma once
// Watches a newly placed source window and the main dialog for the frames
// the window system puts round them, which it may do only after they were
// placed, however late: a placement made before counted no frame, or took
// the dialog's for the source window's. Each frame that comes or changes
// places them again. A frame may come without any event on the window
// (the window system says its size apart from the move), so the frames are
// also looked at on a timer, for as long as one is missing. Once both are
// framed, the window system may still carry out an earlier move of the
// dialog: for a short while, a dialog moved back over the picture it was
// placed clear of is placed again.

#include <QElapsedTimer>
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

  bool Ended() const;

  // A move, resize or show of either window: the frames are looked at.
  void Check();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QSize Decoration(const QWidget* window) const;
  bool Framed() const { return dialogFrame_.isValid() && sourceFrame_.isValid(); }
  bool Overlap() const;
  void Place();

  QPointer<QWidget> dialog_;
  QPointer<QWidget> source_;
  std::function<QRect(const QWidget*)> frameOf_;
  std::function<void()> place_;
  QSize dialogFrame_;
  QSize sourceFrame_;
  bool placedClear_ = false;  // the last placement left them clear of each other
  QRect placedDialog_;        // where it left the dialog's frame
  int replacements_ = 0;      // placements again once both were framed
  QElapsedTimer sinceFramed_;
  QTimer poll_;
  QElapsedTimer sinceStart_;
};
