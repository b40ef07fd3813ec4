#pragma once
// The Times Dynamics plot: what one picture of it shows, a free function
// that paints it (tests paint into a QImage), and the widget that shows it
// in the dialog and reports the mouse.

#include <QWidget>
#include <cstdint>
#include <optional>

#include "analyser/shell/time_series.h"
#include "analyser/shell/times_window.h"

class QPainter;

struct TimesPlotState {
  const CTimeSeries* series = nullptr;
  times_plot::PointWindow window;
  int64_t scale = 45000;  // ticks the quarter lines stand for
  int offset = 0;         // pixels the zero line moves down
  int mouseX = 0;         // 0: no crosshair
  int mouseY = 0;
  std::optional<int64_t> picked;  // the point under the crosshair
};

// The picture: frame, grid, quarter and zero lines; with more than three
// points also the scale labels, the first and last element index, the
// curve and the crosshair at the picked point.
void PaintTimesPlot(QPainter& painter, const times_plot::PlotRect& rect, const TimesPlotState& state);

// The point the state's mouse picks in this rectangle: only with more than
// three points and the mouse in the inner rectangle.
std::optional<int64_t> PickPoint(const times_plot::PlotRect& rect, const TimesPlotState& state);

class CTimesPlot : public QWidget {
  Q_OBJECT

 public:
  CTimesPlot(const TimesPlotState* state, QWidget* parent);
  // The rectangle the plot fills, in the widget's pixels.
  times_plot::PlotRect Rect() const;

 signals:
  void mouseMoved(QPoint point);
  void leftPressed(QPoint point);
  void doubleClicked(QPoint point);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  const TimesPlotState* state_;
};
