#pragma once
// A widget that paints a published picture through a ViewTransform. The
// owner publishes the picture (an RGB32 QImage it keeps alive) and chooses
// how it is scaled; paint never converts or reads files.

#include <QImage>
#include <QWidget>

#include "platform/gui/view_transform.h"

namespace gui {

class ZoomableView : public QWidget {
 public:
  enum class Fit { kStretch, kFixedScale };

  explicit ZoomableView(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

  // The picture to paint; it must stay alive while it is published.
  void Publish(const QImage* picture);
  const QImage* Picture() const { return picture_; }
  void SetFit(Fit fit) { fit_ = fit; UpdateTransform(); }
  void SetScale(double scale);
  const ViewTransform& Transform() const { return transform_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Painted over the picture, in view coordinates.
  virtual void PaintOver(class QPainter&) {}

 private:
  void UpdateTransform();

  const QImage* picture_ = nullptr;
  Fit fit_ = Fit::kStretch;
  ViewTransform transform_;
};

}  // namespace gui
