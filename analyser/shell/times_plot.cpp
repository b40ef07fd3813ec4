/*
 * Paints the curve and reports the mouse. The widget holds only a pointer to a TimesPlotState,
 * which must outlive it; paintEvent hands that state to PaintTimesPlot, which layers frame, grid,
 * curve and crosshair. Mouse events only emit signals: the state's owner has to store the mouse
 * position, set `picked` (PickPoint finds it) and ask for a repaint, as nothing here calls
 * update().
 */
#include "analyser/shell/times_plot.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace {

using times_plot::PlotRect;

const QColor kGridColour(220, 220, 220);
const QColor kZeroColour(200, 200, 200);
const QColor kCurveColour(100, 100, 180);
const QColor kCrosshairColour(130, 130, 130);

// Text with its top at y: left-aligned from x, centred on x or right-aligned to x.
void DrawText(QPainter& p, int x, int y, const QString& text, Qt::Alignment align) {
  const int width = p.fontMetrics().horizontalAdvance(text) + 2;
  const int height = p.fontMetrics().height();
  QRect box(x, y, width, height);
  if (align & Qt::AlignHCenter) box.moveLeft(x - width / 2);
  if (align & Qt::AlignRight) box.moveRight(x);
  p.drawText(box, static_cast<int>(align | Qt::AlignTop), text);
}

void DrawGrid(QPainter& p, const PlotRect& r, const TimesPlotState& s) {
  const int h = r.Height();
  p.setPen(QPen(kGridColour, 1, Qt::DotLine));
  if (const int n = times_plot::GridLineCount(r); n > 0) {
    // n is itself (width - 120) / 100, so the lines stand 100 to 199 pixels apart: a width of 610
    // gives 4 lines at a step of 490 / 4 = 122. The n > 0 test prevents a division by zero.
    const int step = (r.Width() - 120) / n;
    for (int k = 1; k <= n; ++k) p.drawLine(r.left + k * step, r.bottom - 30, r.left + k * step, r.top + 30);
  }
  const int zero = r.top + s.offset + h / 2;
  p.drawLine(r.left + 60, r.top + s.offset + h / 4 + 1, r.right - 60, r.top + s.offset + h / 4 + 1);
  p.drawLine(r.left + 60, r.top + s.offset + 3 * h / 4, r.right - 60, r.top + s.offset + 3 * h / 4);
  p.setPen(Qt::black);
  DrawText(p, r.left + 20, zero - 8, QStringLiteral("0"), Qt::AlignLeft);
  p.setPen(QPen(kZeroColour, 1, Qt::SolidLine));
  p.drawLine(r.left + 40, zero, r.right - 40, zero);
}

void DrawSeries(QPainter& p, const PlotRect& r, const TimesPlotState& s) {
  const CTimeSeries& series = *s.series;
  const int h = r.Height();
  const int64_t ms = s.scale / 90;
  p.setPen(Qt::black);
  DrawText(p, r.left + 40, r.top + s.offset + h / 4 - 8, QString::asprintf("%lld ms", static_cast<long long>(ms)),
           Qt::AlignHCenter);
  DrawText(p, r.left + 40, r.top + s.offset + 3 * h / 4 - 8, QString::asprintf("- %lld ms", static_cast<long long>(ms)),
           Qt::AlignHCenter);
  const int64_t first = s.window.first;
  // The window may reach past the series, its default being 0 to 150, so the end is capped before
  // points are read.
  const int64_t last = std::min(s.window.last, series.Count() - 1);
  DrawText(p, r.left + 20, r.bottom - 40, QString::number(series.Element(first)), Qt::AlignLeft);
  DrawText(p, r.right - 20, r.bottom - 40, QString::number(series.Element(last)), Qt::AlignRight);

  QPolygon curve;
  curve.reserve(static_cast<int>(std::max<int64_t>(0, last - first + 1)));
  for (int64_t i = first; i <= last; ++i)
    curve << QPoint(times_plot::PointX(r, s.window, i), times_plot::DeltaY(r, s.offset, s.scale, series.Delta(i)));
  p.setPen(QPen(kCurveColour, 1));
  p.drawPolyline(curve);

  // In CTimesPlot the rectangle starts at 0, so a mouseX of 0 lies outside the inner area and
  // shows no crosshair. Without a picked point only the horizontal line is drawn.
  if (!times_plot::InPickArea(r, s.mouseX, s.mouseY)) return;
  p.setPen(QPen(kCrosshairColour, 1));
  if (s.picked) {
    const int x = times_plot::PointX(r, s.window, *s.picked);
    p.drawLine(x, r.bottom - 30, x, r.top + 30);
  }
  p.drawLine(r.left + 40, s.mouseY, r.right - 40, s.mouseY);
}

}  // namespace

void PaintTimesPlot(QPainter& p, const PlotRect& r, const TimesPlotState& s) {
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawRect(r.left, r.top, r.Width(), r.Height());
  p.setBrush(Qt::NoBrush);
  DrawGrid(p, r, s);
  if (s.series && s.series->Count() > 3) DrawSeries(p, r, s);
}

// Repeats the more-than-three-points test of PaintTimesPlot, so a point can be picked only when a
// curve is drawn.
std::optional<int64_t> PickPoint(const PlotRect& r, const TimesPlotState& s) {
  if (!s.series || s.series->Count() <= 3 || !times_plot::InPickArea(r, s.mouseX, s.mouseY)) return std::nullopt;
  return times_plot::CandidateAt(r, s.window, *s.series, s.mouseX);
}

CTimesPlot::CTimesPlot(const TimesPlotState* state, QWidget* parent) : QWidget(parent), state_(state) {
  setMouseTracking(true);
  // Qt no longer clears the background for this widget, so paintEvent must cover every pixel; its
  // fillRect does that before the plot is drawn.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(100, 80);
}

// The outline of drawRect reaches one pixel past the given width and height, so 1 is taken off: a
// widget 300 pixels wide has its right edge at 299.
times_plot::PlotRect CTimesPlot::Rect() const { return {0, 0, width() - 1, height() - 1}; }

void CTimesPlot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  PaintTimesPlot(painter, Rect(), *state_);
}

void CTimesPlot::mouseMoveEvent(QMouseEvent* event) { emit mouseMoved(event->position().toPoint()); }

void CTimesPlot::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit leftPressed(event->position().toPoint());
}

// Qt delivers a press before the double click, so leftPressed has already been emitted when this
// fires.
void CTimesPlot::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit doubleClicked(event->position().toPoint());
}
