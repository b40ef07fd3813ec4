/*
 * Turns input on one picture window into calls on its host, its zoom and its display. The
 * display's Present repaints the window through the presenter set in the constructor. Mouse events
 * run through OnMouse, which reports the picture position, feeds a visible zoom and moves the
 * window during a drag. Detach nulls the host and display pointers, so code using them tests them
 * first, and requests that may delete the window are queued.
 */
#include "rawplayer/shell/render_window.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include "rawplayer/shell/picture_host.h"
#include "rawplayer/shell/qorv_display.h"

QString BitmapFileName(const QString& chosen) {
  return QFileInfo(chosen).suffix() == QStringLiteral("bmp") ? chosen : chosen + QStringLiteral(".bmp");
}

CRender::CRender(int kind, const QString& title, QSize native, CQorvDisplay* display, PictureWindowHost* host)
    : gui::ZoomableView(nullptr, Qt::Window), kind_(kind), display_(display), host_(host), nativeSize_(native) {
  setWindowTitle(title);
  setMouseTracking(true);
  setCursor(Qt::ArrowCursor);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  resize(nativeSize_);
  setMaximumSize(nativeSize_ * 2);
  Publish(&display_->Surface());
  display_->presenter = [this] { update(); };
  zoom_ = new CDlgZoom(kind, this);
  host_->AttachAccelerators(this);
  host_->AttachAccelerators(zoom_);
}

CRender::~CRender() { Detach(); }

// A window destroyed by the views comes here twice, first directly and later from its destructor.
// The second call finds display_ null and so leaves alone the presenter that a newer window may
// have set on the same display.
void CRender::Detach() {
  if (display_) display_->presenter = nullptr;
  display_ = nullptr;
  host_ = nullptr;
  zoomSource = nullptr;
  refresh = nullptr;
  Publish(nullptr);
}

void CRender::RestoreNativeSize() {
  resize(nativeSize_);
  if (refresh) refresh();
}

QPoint CRender::ZoomPosition() const { return zoom_->pos(); }

void CRender::SetZoomShown(bool shown) {
  if (!shown) {
    zoom_->hide();
    return;
  }
  zoom_->show();
  zoom_->raise();
  UpdateZoom();
}

void CRender::UpdateZoom() {
  if (!zoom_->isVisible() || zoom_->Patch().frozen || !zoomSource) return;
  // lastMouse_ is in picture coordinates and stays at (0, 0) until a mouse event arrives while the
  // zoom is visible.
  FillZoomPatch(&zoom_->Patch(), zoomSource(), lastMouse_.x(), lastMouse_.y());
  zoom_->Repaint();
}

void CRender::OnMouse(QMouseEvent* event) {
  if (!host_) return;
  const QPointF at = event->position();
  const gui::PicturePoint p = Transform().ToPicture(at.x(), at.y());
  host_->OnPictureMouse(p.x, p.y, kind_, AtNativeSize());
  setCursor(dragging_ ? Qt::SizeAllCursor : Qt::ArrowCursor);
  if (zoom_->isVisible()) {
    lastMouse_ = QPoint(p.x, p.y);
    UpdateZoom();
  }
  // Global positions are used because local ones shift as the window moves. A window at (100, 50)
  // pressed at (300, 200) goes to (110, 45) when the mouse reaches (310, 195).
  if (dragging_) move(dragWindowStart_ + (event->globalPosition().toPoint() - dragMouseStart_));
}

void CRender::mouseMoveEvent(QMouseEvent* event) { OnMouse(event); }

void CRender::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    if (event->modifiers() & Qt::ControlModifier) {
      dragging_ = true;
      dragWindowStart_ = pos();
      dragMouseStart_ = event->globalPosition().toPoint();
    } else {
      // Toggled before OnMouse runs below, so the click that ends the freeze also refills the zoom
      // at the clicked point.
      zoom_->Patch().frozen = !zoom_->Patch().frozen;
      zoom_->Repaint();
    }
  }
  OnMouse(event);
}

void CRender::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
  OnMouse(event);
}

void CRender::wheelEvent(QWheelEvent* event) {
  if (host_) host_->OnPictureWheel(event->angleDelta().y());
  event->accept();
}

void CRender::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && host_) {
    // Queued: ending the program deletes this window.
    QTimer::singleShot(0, this, [this] {
      // Tested again because Detach may have run since the key press; if the window was deleted,
      // the timer's context object drops the call.
      if (host_) host_->OnPictureEscape();
    });
    return;
  }
  gui::ZoomableView::keyPressEvent(event);
}

void CRender::contextMenuEvent(QContextMenuEvent* event) {
  if (!host_) return;
  QMenu menu(this);
  QAction* scale = menu.addAction(QStringLiteral("scale x1"));
  menu.addSeparator();
  QAction* zoom = menu.addAction(QStringLiteral("enable zoom"));
  zoom->setCheckable(true);
  zoom->setChecked(zoom_->isVisible());
  QAction* save = menu.addAction(QStringLiteral("save as .bmp ..."));
  // Returns null when the menu is dismissed, which matches none of the actions below.
  QAction* chosen = menu.exec(frameGeometry().topLeft() + event->pos() + QPoint(4, 22));
  if (chosen == scale) RestoreNativeSize();
  else if (chosen == zoom) SetZoomShown(!zoom_->isVisible());
  else if (chosen == save) SaveBitmapAs();
}

void CRender::SaveBitmapAs() {
  if (!host_ || !display_) return;
  const QString chosen = host_->Prompts().AskSaveFile(this, QStringLiteral(".bmp (*.bmp)"), QString());
  if (chosen.isEmpty()) return;
  const QString path = BitmapFileName(chosen);
  if (FAILED(display_->SaveBitmap(path.toStdString())))
    host_->Prompts().Message(this, QStringLiteral("Cant save file  \"%1\"").arg(path), QStringLiteral("error"),
                             MessageIcon::kError);
}

void CRender::closeEvent(QCloseEvent* event) {
  // The close is refused here and left to the host, so the window stays until the host has it
  // destroyed.
  event->ignore();
  if (!host_) return;
  // Queued: the answer destroys this window.
  QTimer::singleShot(0, this, [this] {
    if (host_) host_->OnPictureClose(kind_);
  });
}
