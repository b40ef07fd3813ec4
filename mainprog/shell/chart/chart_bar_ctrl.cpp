/*
 * Shows the chart in a widget: the model holds the first picture and the zoom, a painter made anew
 * for each paint turns them into an image, and a click goes back through the model to become a
 * picture index for the owner. The model's redraw callback schedules a repaint, so scrolling and
 * zooming reach the screen through paintEvent. Until Attach stores a source, painting uses one
 * that reports itself closed, and a click finds no picture.
 */
#include "mainprog/shell/chart/chart_bar_ctrl.h"

#include <QMouseEvent>
#include <QPainter>

#include "mainprog/shell/chart/chart_geometry.h"
#include "mainprog/shell/chart/chart_painter.h"
#include "mainprog/shell/chart/scaled_scroll_bar.h"
#include "platform/gui/control_id.h"

namespace {

// The picture sits inside a one-pixel frame.
constexpr int kFrame = 1;

// Answers for a chart not attached yet: nothing open.
class NoStream final : public ChartSource {
 public:
  bool IsOpen() const override { return false; }
  int32_t FrameCount() const override { return 0; }
  std::optional<FrameRecord> Frame(int32_t) const override { return std::nullopt; }
  int32_t CurrentIndex() const override { return 0; }
  uint32_t ChartMaximum() const override { return 0; }
  uint32_t LargestSize() const override { return 0; }
  int32_t AverageSize() const override { return 0; }
};

}  // namespace

CChartBarCtrl::CChartBarCtrl(MainDialogPort* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
  gui::Named(this, 1001);
  setFixedSize(chart::kWidth + 2 * kFrame, chart::kHeight + 2 * kFrame);
  // update() only queues a repaint, so the two redraws that ChartModel::Reset may ask for end in
  // one paintEvent.
  model_.SetRedraw([this] { update(); });
}

HRESULT CChartBarCtrl::Attach(const ChartSource* source, CScaledScrollBar* scrollBar) {
  if (source == nullptr || scrollBar == nullptr) return E_POINTER;
  source_ = source;
  setFixedSize(chart::kWidth + 2 * kFrame, chart::kHeight + 2 * kFrame);
  return model_.Attach(source, scrollBar);
}

QImage CChartBarCtrl::Picture() const {
  static const NoStream kNoStream;
  const ChartSource& source = source_ != nullptr ? *source_ : kNoStream;
  return ChartPainter(source, owner_->Settings()).Paint(model_.First(), model_.Zoom());
}

void CChartBarCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawRect(0, 0, width() - 1, height() - 1);
  painter.drawImage(kFrame, kFrame, Picture());
}

void CChartBarCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // The frame comes off first, so widget x = 1 is column 0 of the picture; a click on the left
    // frame gives -1, for which IndexAt returns nothing.
    if (auto index = model_.IndexAt(event->position().toPoint().x() - kFrame)) owner_->GoToFrame(*index, false, false);
  }
  QWidget::mousePressEvent(event);
}
