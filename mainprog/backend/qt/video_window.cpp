/*
 * Shows the latest published picture in a top-level window, outlines the selected macroblock and
 * turns mouse, wheel and key input into messages for the owner. Pictures are announced from any
 * thread but taken over on the GUI thread, where shown_ keeps the pixels alive that image_ reads.
 * Sizing goes through the model first, then the maximum size, then a queued move into the work
 * area. Mouse positions become macroblock queries whose answers return to the GUI thread before
 * they touch the model.
 */
#include "mainprog/backend/qt/video_window.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>

VideoWindow::VideoWindow(RenderSurface* surface, MbRectQuery* query, Prompter* prompter, QWidget* owner)
    : gui::ZoomableView(owner, Qt::Window), surface_(surface), query_(query), prompter_(prompter), model_(this) {
  // Without tracking, Qt sends move events only while a button is down, and the selection could
  // not follow a free mouse.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

void VideoWindow::Post(VideoWindowMessage message) {
  switch (message) {
    case VideoWindowMessage::kSelectionMoved:
      emit SelectionMoved();
      break;
    case VideoWindowMessage::kClosed:
      emit Closed();
      break;
    case VideoWindowMessage::kPictureSizeChanged:
      emit PictureSizeChanged();
      break;
    case VideoWindowMessage::kNext:
      emit NextPicture();
      break;
    case VideoWindowMessage::kPrevious:
      emit PreviousPicture();
      break;
  }
}

void VideoWindow::PicturePublished() {
  // Queued even when called on the GUI thread, so the publisher never runs widget code inside its
  // own call.
  QMetaObject::invokeMethod(this, &VideoWindow::ShowPublished, Qt::QueuedConnection);
}

void VideoWindow::ShowPublished() {
  std::shared_ptr<const RgbPicture> picture = surface_->Published();
  // Two pictures published before the first queued call runs give two calls; the first shows the
  // newer picture and the second finds it already shown and returns.
  if (!picture || picture == shown_) return;
  // The image reads the held picture's pixels; they stay as long as it is
  // held, and nobody writes a held picture.
  image_ = QImage(picture->bits.get(), picture->width, picture->height, qsizetype(picture->pitch),
                  QImage::Format_RGB32);
  // Replaced only after image_ points at the new pixels: this assignment may free the old picture,
  // which image_ read until then.
  shown_ = std::move(picture);
  Publish(&image_);
}

void VideoWindow::SetPictureSize(int width, int height) {
  if (!model_.SetPictureSize(width, height)) return;
  setMaximumSize(model_.MaximumClientSize().width, model_.MaximumClientSize().height);
  ClampAndMove();
}

WindowSize VideoWindow::RoomOnScreen() const {
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return {};
  // The frame a window manager adds takes room too.
  const auto frameOf = [](const QWidget* w) {
    // A 656 x 519 frame around a 640 x 480 client gives 16 x 39. Before a window is first shown Qt
    // knows no frame and the difference is 0 x 0.
    const QSize frame = w ? w->frameGeometry().size() - w->size() : QSize(0, 0);
    return WindowSize{frame.width(), frame.height()};
  };
  const QSize work = screen->availableGeometry().size();
  return RoomForClient({work.width(), work.height()}, frameOf(this), frameOf(parentWidget()));
}

void VideoWindow::UpdateWindowSize(int width, int height, int scaleMode) {
  model_.SetPictureSize(width, height);
  // Must come before the resize, since Qt bounds a resize by the maximum in force: with an old
  // limit of 720 x 576, a resize to 1280 x 720 would stop at the old limit.
  setMaximumSize(model_.MaximumClientSize().width, model_.MaximumClientSize().height);
  const WindowSize client = FitClientToWorkArea(model_.ClientSize(scaleMode), RoomOnScreen());
  resize(client.width, client.height);
  ClampAndMove();
}

void VideoWindow::OpenWindowSize(int width, int height, int scaleMode) {
  model_.SetPictureSize(width, height);
  setMaximumSize(model_.MaximumClientSize().width, model_.MaximumClientSize().height);
  // Sized from the raw picture size and the room on screen, where UpdateWindowSize takes the
  // model's scaled client size and only fits it.
  const WindowSize client = NewWindowClientSize(width, height, scaleMode, RoomOnScreen());
  resize(client.width, client.height);
  ClampAndMove();
}

void VideoWindow::ClampAndMove() {
  // Clamped where the window is when the move comes: its first place may
  // be given after the size.
  QMetaObject::invokeMethod(
      this,
      [this] {
        QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, width(), height());
        // The clamp works relative to the work area's corner. With a work area starting at (1920,
        // 40), a window at (1900, 100) is passed as (-20, 60), and 1920 and 40 are added back to
        // the answer.
        const WindowPoint corner =
            ClampToWorkArea({work.width(), work.height()}, {width(), height()}, {x() - work.x(), y() - work.y()});
        MoveAndShow(corner.x + work.x(), corner.y + work.y());
      },
      Qt::QueuedConnection);
}

// Every path through ClampAndMove ends here, so a sizing call also makes a hidden window visible.
void VideoWindow::MoveAndShow(int x, int y) {
  move(x, y);
  show();
}

void VideoWindow::SetTitle(const std::string& path) {
  const QFontMetrics metrics(font());
  const auto textWidth = [&metrics](const std::string& text) {
    return metrics.horizontalAdvance(QString::fromStdString(text));
  };
  // Fitted to the window's width at this call; a later resize does not shorten the title again.
  setWindowTitle(QString::fromStdString(FitPathToWidth(path, 32, "", "", width(), textWidth)));
}

// Writes the picture held in shown_, not the newest one on the surface, so the file matches what
// the window shows.
HRESULT VideoWindow::SaveBitmap(const std::string& path) const { return model_.SaveBitmap(path, shown_); }

void VideoWindow::SaveBitmapAs() {
  // Any name may be chosen, an existing file only after the dialog's
  // overwrite question.
  const QString chosen = prompter_->AskSaveFile(this, QStringLiteral(".bmp (*.bmp)"), QString());
  if (chosen.isEmpty()) return;
  SaveBitmap(BitmapPathFor(chosen.toStdString()));
}

void VideoWindow::PaintOver(QPainter& painter) {
  const MbSelection& selection = model_.Selection();
  if (!shown_ || !selection.IsVisible()) return;
  const RECT& r = selection.GetRect();
  // Only a reversed rectangle is refused here; right and bottom are themselves drawn, as the last
  // column and row.
  if (r.right < r.left || r.bottom < r.top) return;
  // The border pixels in picture coordinates, each once, inverted as a
  // white exclusive-or pen would invert them on the picture.
  painter.save();
  const gui::ViewTransform& t = Transform();
  painter.translate(t.OffsetX(), t.OffsetY());
  painter.scale(t.ScaleX(), t.ScaleY());
  painter.setClipRect(QRect(0, 0, shown_->width, shown_->height));
  // Exclusive or with white inverts a pixel, 0x204060 to 0xDFBF9F, and a second pass would turn it
  // back.
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  // Each side leaves one corner to its neighbour. For (16, 16, 31, 31) the top covers x 16 to 30,
  // the right side y 16 to 30, the bottom x 17 to 31 and the left side y 17 to 31, so no corner is
  // inverted twice.
  const int w = r.right - r.left, h = r.bottom - r.top;
  painter.fillRect(QRect(r.left, r.top, w, 1), Qt::white);
  painter.fillRect(QRect(r.right, r.top, 1, h), Qt::white);
  if (w > 0) painter.fillRect(QRect(r.left + 1, r.bottom, w, 1), Qt::white);
  if (h > 0) painter.fillRect(QRect(r.left, r.top + 1, 1, h), Qt::white);
  painter.restore();
}

void VideoWindow::AskMbRect(QPoint client) {
  const gui::PicturePoint at = model_.PointToPicture(client.x(), client.y(), {width(), height()});
  if (!query_) {
    model_.Post(VideoWindowMessage::kSelectionMoved);
    return;
  }
  // The answer may come on the engine thread while this window is being
  // destroyed on the GUI thread, so it goes through the application object,
  // which outlives every window; whether the window is still there is asked
  // only on the GUI thread, where it is destroyed.
  QPointer<VideoWindow> self(this);
  query_->QueryMbRect(at.x, at.y, [self](RECT rect) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, rect] {
          // Repaints only when the model reports a change for the new rectangle.
          if (self && self->model_.SetMbRect(rect)) self->update();
        },
        Qt::AutoConnection);
  });
}

void VideoWindow::TrackMouse(QPoint client) {
  // A drag takes the whole move: no macroblock is asked for while the window itself is moving.
  if (model_.IsDragging()) {
    setCursor(Qt::SizeAllCursor);
    const WindowPoint to = model_.DragTo({client.x(), client.y()});
    move(to.x, to.y);
    return;
  }
  setCursor(Qt::ArrowCursor);
  if (shown_ && model_.FollowsMouse()) AskMbRect(client);
}

void VideoWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return gui::ZoomableView::mousePressEvent(event);
  const QPoint client = event->position().toPoint();
  if (event->modifiers() & Qt::ControlModifier) {
    // Returns without Click, so starting a drag leaves the click handling of the selection alone.
    model_.BeginDrag({x(), y()}, {client.x(), client.y()});
    return;
  }
  if (model_.Click()) AskMbRect(client);
}

void VideoWindow::mouseMoveEvent(QMouseEvent* event) { TrackMouse(event->position().toPoint()); }

void VideoWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return gui::ZoomableView::mouseReleaseEvent(event);
  // The drag must end before TrackMouse runs, or that call would move the window once more and
  // keep the drag cursor.
  model_.EndDrag();
  TrackMouse(event->position().toPoint());
}

void VideoWindow::wheelEvent(QWheelEvent* event) {
  // A wheel step of 120 asks for the next picture, -120 for the previous one.
  model_.Post(event->angleDelta().y() > 0 ? VideoWindowMessage::kNext : VideoWindowMessage::kPrevious);
  event->accept();
}

void VideoWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Right) return model_.Post(VideoWindowMessage::kNext);
  if (event->key() == Qt::Key_Left) return model_.Post(VideoWindowMessage::kPrevious);
  gui::ZoomableView::keyPressEvent(event);
}

void VideoWindow::closeEvent(QCloseEvent* event) {
  model_.Post(VideoWindowMessage::kClosed);
  gui::ZoomableView::closeEvent(event);
}

void VideoWindow::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* save = menu.addAction(QStringLiteral("Save as .bmp ..."));
  // A dismissed menu returns null, which never equals the action, so nothing is saved.
  if (menu.exec(event->globalPos()) == save) SaveBitmapAs();
}
