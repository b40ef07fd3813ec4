#include "analyser/shell/element_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "analyser/shell/element_view_painter.h"
#include "analyser/shell/menu_resources.h"
#include "analyser/shell/owner_draw_menu.h"

namespace {

// The view's text font: a plain sans face of fixed pixel size, so that rows
// of 16-pixel lines look alike on every screen.
QFont ViewFont(QFont font) {
  font.setFamily(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(12);
  return font;
}

}  // namespace

CElementView::CElementView(CElementStore* store, QWidget* parent) : QWidget(parent), menu_(new COwnerDrawMenu(this)) {
  if (store) storeSource_ = std::make_unique<StoreElementSource>(*store);
  SetSource(storeSource_.get());
  setFont(ViewFont(font()));
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  SyncViewSize();

  animationTimer_.setTimerType(Qt::PreciseTimer);
  animationTimer_.setInterval(1);
  connect(&animationTimer_, &QTimer::timeout, this, &CElementView::OnAnimationTimer);

  menu_->LoadPopup(kElementMenu, parent, 0);
  connect(menu_, &QMenu::triggered, this, [this](QAction* action) {
    if (int id = COwnerDrawMenu::CommandId(action)) emit menuCommand(id, HitElement(popupPoint_.x(), popupPoint_.y()));
  });
}

CElementView::~CElementView() = default;

void CElementView::Paint() {
  SyncViewSize();
  Layout();
  update();
}

void CElementView::paintEvent(QPaintEvent*) {
  // Every paint places the rows again, as the rows may have changed since
  // the last layout (elements cleared, opened or shown by the dialog).
  SyncViewSize();
  Layout();
  QPainter painter(this);
  PaintElementView(painter, *this, pictures_, font());
}

void CElementView::resizeEvent(QResizeEvent* event) {
  SyncViewSize();
  QWidget::resizeEvent(event);
}

void CElementView::UpdateCursor(QPoint point) {
  if (IsOverOpenableHeader(point.x(), point.y()))
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
}

void CElementView::mouseMoveEvent(QMouseEvent* event) { UpdateCursor(event->position().toPoint()); }

void CElementView::mouseReleaseEvent(QMouseEvent* event) { UpdateCursor(event->position().toPoint()); }

// A double click only sets the cursor: the press before it has already
// started the animation or highlighted the line.
void CElementView::mouseDoubleClickEvent(QMouseEvent* event) { UpdateCursor(event->position().toPoint()); }

void CElementView::mousePressEvent(QMouseEvent* event) {
  QPoint point = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    if (LeftClick(point.x(), point.y())) animationTimer_.start();
  } else if (event->button() == Qt::RightButton) {
    UpdateCursor(point);
    if (HitElement(point.x(), point.y()) >= 0) {
      popupPoint_ = point;
      menu_->popup(mapToGlobal(point));
    }
  }
}

void CElementView::wheelEvent(QWheelEvent* event) {
  event->accept();
  if (Wheel(event->angleDelta().y())) emit positionChanged();
}

void CElementView::OnAnimationTimer() {
  if (!AnimationTick()) animationTimer_.stop();
  emit positionChanged();
}
