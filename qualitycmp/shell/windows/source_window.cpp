/*
 * Paints published pictures in a captioned window and turns mouse and keys into window moves, crop
 * points and signals. Pictures come from the display through ShowLatest or straight from a caller
 * through ShowHeld, and both end in Hold. A left press records the start point that later moves
 * and the release work from. Create sets createRect_, the base for Scale and for converting mouse
 * positions to picture pixels, so it has to run before either means anything.
 */
#include "qualitycmp/shell/windows/source_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

#include "platform/gui/prompter.h"
#include "qualitycmp/shell/maindlg/sablemere_icons.h"

namespace {

// A caption, no close box: the windows live as long as their sources.
constexpr Qt::WindowFlags kFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

}  // namespace

CSourceWindow::CSourceWindow(int number, int width, int height, Prompter* prompter,
                             std::shared_ptr<PictureDisplay> display)
    : ZoomableView(nullptr, kFlags),
      number_(number),
      width_(width),
      height_(height),
      prompter_(prompter),
      display_(display ? std::move(display) : std::make_shared<PictureDisplay>()) {
  setWindowIcon(SablemereIcon(SablemereGlyph::kProgram));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_DeleteOnClose, false);
  display_->SetWindow(this);
}

// The display is shared and can outlive the window, so repaints already queued must find no window
// to call.
CSourceWindow::~CSourceWindow() { display_->SetWindow(nullptr); }

bool CSourceWindow::Create(const QString& title, int x) {
  setWindowTitle(title);
  // At least 1 × 1, so createRect_ is never empty and the zoom has a size to divide by.
  resize(std::max(width_, 1), std::max(height_, 1));
  move(x, 0);
  hide();
  createRect_ = QRect(QPoint(x, 0), size());
  // A display handed in with surfaces is used as it is. ShowLatest then picks up a picture
  // published before this window existed.
  if (display_->IsCreated() || SUCCEEDED(display_->Create(width_, height_))) {
    ShowLatest();
    return true;
  }
  if (prompter_) prompter_->Message(nullptr, "\nin CreateWindowedDisplay() function", "error", MessageIcon::kError);
  return false;
}

void CSourceWindow::Scale(double factor) {
  // Taken from the size at creation, so factors do not build up: 64 × 48 at 0.5 becomes 32 × 24,
  // and a later 1.0 gives 64 × 48 again.
  resize(static_cast<int>(createRect_.width() * factor), static_cast<int>(createRect_.height() * factor));
}

void CSourceWindow::ShowLatest() { Hold(display_->Published()); }

bool CSourceWindow::ShowHeld(std::shared_ptr<const RgbPicture> picture) {
  if (!picture || picture->width != width_ || picture->height != height_) return false;
  Hold(std::move(picture));
  return true;
}

void CSourceWindow::Hold(std::shared_ptr<const RgbPicture> picture) {
  shownPicture_ = std::move(picture);
  if (shownPicture_) {
    // The QImage wraps the bits without copying them; shownPicture_ keeps them alive for as long
    // as they are painted.
    shown_ = QImage(shownPicture_->bits.get(), shownPicture_->width, shownPicture_->height,
                    static_cast<qsizetype>(shownPicture_->pitch), QImage::Format_RGB32);
    Publish(&shown_);
  } else {
    Publish(nullptr);
  }
}

// A close can be asked for without a close box, for example from the keyboard.
void CSourceWindow::closeEvent(QCloseEvent* event) { event->ignore(); }

void CSourceWindow::changeEvent(QEvent* event) {
  // A window (de)activated starts a new crop; the window system may tell
  // the activation by a click only after the press, which then started one.
  if (event->type() == QEvent::ActivationChange && !mouseDown_) crop_ = {-1, -1, -1, -1};
  ZoomableView::changeEvent(event);
}

void CSourceWindow::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // The modifiers must be Alt alone; Alt with Shift, or a digit from the keypad, goes to the base
  // class.
  if (event->modifiers() == Qt::AltModifier && key >= Qt::Key_1 && key <= Qt::Key_4) {
    emit SystemDigit(key - Qt::Key_0);
    return;
  }
  ZoomableView::keyPressEvent(event);
}

double CSourceWindow::ZoomX() const {
  return createRect_.width() > 0 ? double(width()) / createRect_.width() : 1.0;
}

double CSourceWindow::ZoomY() const {
  return createRect_.height() > 0 ? double(height()) / createRect_.height() : 1.0;
}

void CSourceWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return ZoomableView::mousePressEvent(event);
  drag_ = event->position().toPoint();
  mouseDown_ = true;
  if (CropMode()) {
    // With a 64-wide picture shown at half size, a press at x = 20 gives 20 / 0.5 = 40. The upper
    // bound is width_ itself, so a crop can reach the far edge.
    crop_.x1 = std::clamp(static_cast<int>(drag_.x() / ZoomX()), 0, width_);
    crop_.y1 = std::clamp(static_cast<int>(drag_.y() / ZoomY()), 0, height_);
    emit CropStarted();
  }
}

// With x1 = 40, width 64 and zoom 0.5, a mouse at x = 10 maps to 20 and is raised to 40, while one
// at 50 maps to 100 and is cut to 64. The press keeps x1 within width_, so clamp's bounds stay in
// order.
void CSourceWindow::TakeCropEnd(QPoint at) {
  // A drag up or left ends on the start point, a drag out of the window on
  // the picture's edge: the rectangle is never turned inside out.
  crop_.x2 = std::clamp(static_cast<int>(at.x() / ZoomX()), crop_.x1, width_);
  crop_.y2 = std::clamp(static_cast<int>(at.y() / ZoomY()), crop_.y1, height_);
}

void CSourceWindow::mouseMoveEvent(QMouseEvent* event) {
  setCursor(Qt::ArrowCursor);
  // Any other combination of buttons ends the drag, and moving on with the left button does not
  // resume it without a new press.
  if (event->buttons() != Qt::LeftButton || !mouseDown_) {
    mouseDown_ = false;
    return;
  }
  const QPoint at = event->position().toPoint();
  if (CropMode()) {
    TakeCropEnd(at);
    emit CropMoved();
  } else {
    // Positions are relative to the window, which follows the mouse, so drag_ stays fixed. Pressed
    // at (10, 10), a mouse at (13, 10) moves the window 3 to the right, which puts the mouse back
    // at (10, 10).
    move(pos() + (at - drag_));
  }
}

void CSourceWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return ZoomableView::mouseReleaseEvent(event);
  const bool wasDown = mouseDown_;
  mouseDown_ = false;
  // A release whose drag was ended by mouseMoveEvent leaves the crop as it was.
  if (CropMode() && wasDown) {
    TakeCropEnd(event->position().toPoint());
    emit CropMoved();
  }
}
