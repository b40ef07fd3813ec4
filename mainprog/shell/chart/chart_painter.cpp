/*
 * Builds the image in layers, background, bars, cursor and bitrate lines, so that each later layer
 * covers the earlier ones. Bars and their parts are scaled to the source's chart maximum but the
 * lines to its largest size, so a changed maximum rescales the bars and leaves the lines where
 * they are. Bars, cursor and curves all count x from the first picture in steps of the bar width,
 * which keeps them aligned. A source that is not open gives plain grey.
 */
#include "mainprog/shell/chart/chart_painter.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>

#include "mainprog/shell/chart/chart_geometry.h"
#include "platform/gui/qt_color.h"

using chart::kHeight;
using chart::kWidth;

namespace {

constexpr COLORREF kClosedGrey = 0x808080;

struct TypeColours {
  QColor fill;
  QColor outline;
};

// A type other than I, P or B still gets a bar, in kUnknownTypeColour with an outline derived from
// it.
TypeColours ColoursOfType(const ChartBarColors& c, int32_t type) {
  const COLORREF fill = type == kFrameI   ? c.m_clrIFrame
                        : type == kFrameP ? c.m_clrPFrame
                        : type == kFrameB ? c.m_clrBFrame
                                          : kUnknownTypeColour;
  return {ToQColor(fill), ToQColor(chart::OutlineColour(fill))};
}

// The visible pictures' records, in stream order; indexes outside the list
// are skipped.
template <class F>
void ForEachShown(const ChartSource& source, int32_t first, int32_t last, F f) {
  const int32_t count = source.FrameCount();
  // A stream shorter than a page can have a negative first. The loop then starts at picture 0
  // while callers still count x from first, so the columns on the left keep the background.
  for (int64_t i = std::max<int64_t>(first, 0); i <= last && i < count; ++i) {
    if (auto record = source.Frame(static_cast<int32_t>(i))) f(static_cast<int32_t>(i), *record);
  }
}

}  // namespace

QImage ChartPainter::Paint(int32_t first, int zoom) const {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  if (!source_.IsOpen()) {
    image.fill(ToQColor(kClosedGrey));
    return image;
  }
  image.fill(ToQColor(settings_.m_chartBarColors.m_clrBkGround));
  QPainter painter(&image);
  PaintBars(painter, first, zoom);
  PaintCursor(painter, first, zoom);
  PaintLines(painter, first, zoom);
  return image;
}

void ChartPainter::PaintBars(QPainter& painter, int32_t first, int zoom) const {
  const ChartBarColors& colours = settings_.m_chartBarColors;
  const int w = chart::BarWidth(zoom);
  const uint32_t maximum = source_.ChartMaximum();
  const bool delimiters = settings_.m_bDisplayChBarDelimiter != 0;
  // A full outline needs room inside it: zoom 0 to 2 give bars of 16, 8 and 4 pixels. The 2-pixel
  // bars of zoom 3 get only a left edge, and the 1-pixel bars of zoom 4 get neither.
  const bool outlined = zoom <= 2 && delimiters;
  const bool leftEdge = zoom == 3 && delimiters;
  const bool partsShown = zoom <= 2 && (settings_.m_bCBTCoeffVisible || settings_.m_bCBMVVisible ||
                                        settings_.m_bCBIPredVisible);
  // Taken off both sides, this leaves parts 12, 4 and 2 pixels wide at zoom 0, 1 and 2, with the
  // bar's own colour visible beside them.
  const int inset = zoom <= 1 ? 2 : 1;
  const QColor coefficient = ToQColor(colours.m_clrTCoeffSize);
  const QColor motion = ToQColor(colours.m_clrMVSize);
  const QColor intra = ToQColor(colours.m_clrIPredSize);

  // The page is added in 64 bits, since the sum could overflow for a first near INT32_MAX; last is
  // inclusive, hence the - 1.
  const int32_t last = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, int64_t(first) + chart::PageFrames(zoom) - 1));
  ForEachShown(source_, first, last, [&](int32_t i, const FrameRecord& r) {
    const int x0 = w * (i - first);
    const TypeColours type = ColoursOfType(colours, r.type);
    const int h = chart::BarHeight(r.size, maximum);
    if (h > 0) {
      if (outlined) {
        // A one-pixel outline inside the bar's own rectangle.
        painter.fillRect(x0, kHeight - h, w, h, type.outline);
        // A bar of one or two rows stays all outline, as nothing would be left inside; at zoom 0 a
        // bar of 60 rows gets a 14 x 58 fill.
        if (w > 2 && h > 2) painter.fillRect(x0 + 1, kHeight - h + 1, w - 2, h - 2, type.fill);
      } else {
        painter.fillRect(x0, kHeight - h, w, h, type.fill);
        if (leftEdge) painter.fillRect(x0, kHeight - h, 1, h, type.outline);
      }
    }
    // Ends the work for this picture only; the loop goes on with the next one.
    if (!partsShown) return;
    const chart::BarParts parts = chart::StackedParts(r.stats.coefficientBits, r.stats.mvBits,
                                                      r.stats.intraPredBits, maximum, settings_.m_bCBIPredVisible);
    const int partWidth = w - 2 * inset;
    int bottom = kHeight;
    if (settings_.m_bCBTCoeffVisible) painter.fillRect(x0 + inset, bottom - parts.coefficient, partWidth, parts.coefficient, coefficient);
    // Moves up whether or not the part was drawn. With parts of 10 and 20 rows bottom goes from
    // 120 to 110 to 90, so switching one part off does not shift those above it.
    bottom -= parts.coefficient;
    if (settings_.m_bCBMVVisible) painter.fillRect(x0 + inset, bottom - parts.motionVectors, partWidth, parts.motionVectors, motion);
    bottom -= parts.motionVectors;
    if (settings_.m_bCBIPredVisible) painter.fillRect(x0 + inset, bottom - parts.intraPrediction, partWidth, parts.intraPrediction, intra);
  });
}

void ChartPainter::PaintCursor(QPainter& painter, int32_t first, int zoom) const {
  const int w = chart::BarWidth(zoom);
  const int64_t c = source_.CurrentIndex();
  if (c < first || c >= int64_t(first) + chart::PageFrames(zoom)) return;
  // The middle of the bar: at zoom 0 with first 10, picture 13 gives 16 * 3 + 8 = 56. For 1-pixel
  // bars w / 2 is 0 and the cursor covers the bar.
  const int x = static_cast<int>(w * (c - first) + w / 2);
  painter.fillRect(x, 0, 1, kHeight, Qt::black);
}

void ChartPainter::PaintLines(QPainter& painter, int32_t first, int zoom) const {
  const ChartBarColors& colours = settings_.m_chartBarColors;
  const uint32_t largest = source_.LargestSize();
  if (settings_.m_bBRLinesAvgVisible) {
    const int y = chart::LineY(source_.AverageSize(), largest);
    painter.setPen(QPen(ToQColor(colours.m_clrBRAvg), 2));
    painter.drawLine(0, y, kWidth, y);
  }
  const int w = chart::BarWidth(zoom);
  // One picture more than PaintBars takes: its point lies at x = 640, so the curves run to the
  // right edge instead of stopping at the left side of the last bar.
  const int32_t last = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, int64_t(first) + chart::PageFrames(zoom)));
  auto polyline = [&](COLORREF colour, int32_t FrameEntry::*value) {
    QPolygon points;
    ForEachShown(source_, first, last, [&](int32_t i, const FrameRecord& r) {
      points << QPoint(w * (i - first), chart::LineY(r.*value, largest));
    });
    painter.setPen(QPen(ToQColor(colour), 1));
    painter.drawPolyline(points);
  };
  if (settings_.m_bBRLinesCurVisible) polyline(colours.m_clrBRCur, &FrameEntry::runningAverage);
  if (settings_.m_bBRLinesMomVisible) polyline(colours.m_clrBRMom, &FrameEntry::windowAverage);
}
