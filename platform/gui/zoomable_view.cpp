#include "platform/gui/zoomable_view.h"

#include <QPainter>

namespace gui {

ZoomableView::ZoomableView(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
  // Every pixel is painted: no background fill before each frame.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ZoomableView::Publish(const QImage* picture) {
  picture_ = picture;
  UpdateTransform();
  update();
}

void ZoomableView::SetScale(double scale) {
  fit_ = Fit::kFixedScale;
  transform_.SetScale(scale);
  update();
}

void ZoomableView::UpdateTransform() {
  transform_.SetPicture(picture_ ? picture_->width() : 0, picture_ ? picture_->height() : 0);
  transform_.SetView(width(), height());
  if (fit_ == Fit::kStretch) transform_.FitToView();
}

void ZoomableView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  UpdateTransform();
}

void ZoomableView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (picture_ && !picture_->isNull()) {
    const ViewPoint corner = transform_.ToView(0, 0);
    const QRectF target(corner.x, corner.y, picture_->width() * transform_.ScaleX(),
                        picture_->height() * transform_.ScaleY());
    // Black only where the picture leaves the view uncovered: a fill of the
    // whole view under every picture costs as much as the picture.
    if (!target.contains(QRectF(rect()))) painter.fillRect(rect(), Qt::black);
    painter.drawImage(target, *picture_);
  } else {
    painter.fillRect(rect(), Qt::black);
  }
  PaintOver(painter);
}

}  // namespace gui
