/*
 * Paints the view from the places of the last layout: striped background first, then each row's
 * boxes, picture, chevrons, number and text. It changes neither the geometry nor the list, so the
 * caller has to lay the rows out beforehand. Text is set in character columns one 'W' wide:
 * RunColumns assigns a column to each run, and DrawLine turns it back into pixels.
 */
#include "analyser/shell/element_view_painter.h"

#include <QFontMetrics>
#include <algorithm>

#include "analyser/model/text_format.h"
#include "platform/gui/qt_color.h"

using namespace element_view;

namespace element_view {

COLORREF StripeColour(int i) {
  // The remainder of a negative number is negative in C++, so 256 is added: stripe 0 has -51 for
  // red and green, giving 205, and -21 for blue, giving 235.
  auto wrap = [](int v) { return static_cast<uint8_t>(((v % 256) + 256) % 256); };
  uint8_t r = wrap(i / 4 - 51);
  return RGB(r, r, wrap(i / 10 - 21));
}

}  // namespace element_view

// Returns one column per run, which lets DrawLine index both lists alike. With charWidth 8, a
// first run 20 pixels wide ends at column 20 / 8 + 1 = 3; a second run with indent 10 starts at
// 10, one with indent 2 at 3, so an indent never moves text back over the run before.
std::vector<int> RunColumns(const CTextLine& line, int charWidth,
                            const std::function<int(const std::string&)>& textWidth) {
  charWidth = std::max(charWidth, 1);
  std::vector<int> columns;
  int column = 0;
  for (const CTextRun& run : line.Runs()) {
    if (run.Indent() != 0 && run.Indent() > column) column = run.Indent();
    columns.push_back(column);
    column += textWidth(run.Text()) / charWidth + 1;
  }
  return columns;
}

int ColumnWidth(const QFont& font) { return std::max(1, QFontMetrics(font).horizontalAdvance(QLatin1Char('W'))); }

namespace {

// A box as a Windows rectangle: border on the outermost pixels of
// [left, right) x [top, bottom), filled inside.
void DrawBox(QPainter& p, int left, int top, int right, int bottom, COLORREF border, COLORREF fill) {
  // Also covers the body of a closed row, which would reach from y + 18 to y + 17: nothing is
  // drawn.
  if (right - left < 1 || bottom - top < 1) return;
  p.fillRect(QRect(left, top, right - left, bottom - top), ToQColor(border));
  if (right - left > 2 && bottom - top > 2)
    p.fillRect(QRect(left + 1, top + 1, right - left - 2, bottom - top - 2), ToQColor(fill));
}

void DrawChevrons(QPainter& p, int right, int y, bool open) {
  p.save();
  p.setPen(QPen(Qt::black, 2));
  // Open rows point up (the click closes them), closed rows point down.
  int tip = open ? 0 : 4;
  int base = open ? 4 : 0;
  for (int dy : {5, 10}) {
    const QPoint points[] = {{right - 19, y + dy + base}, {right - 15, y + dy + tip}, {right - 11, y + dy + base}};
    p.drawPolyline(points, 3);
  }
  p.restore();
}

// Refers to the caller's metrics, so it must not outlive them.
struct RowText {
  const QFontMetrics& metrics;
  int charWidth;
};

// One description line at y, its runs placed in character columns and
// clipped to the row, on grey when highlighted.
void DrawLine(QPainter& p, const CElementRow& row, const CTextLine& line, int y, bool highlighted,
              const RowText& text) {
  p.save();
  p.setClipRect(QRect(row.left, row.top, row.width - 20, row.visibleHeight));
  std::vector<int> columns = RunColumns(line, text.charWidth, [&](const std::string& s) {
    return text.metrics.horizontalAdvance(QString::fromStdString(s));
  });
  for (size_t k = 0; k < columns.size(); ++k) {
    const CTextRun& run = line.Runs()[k];
    QString s = QString::fromStdString(run.Text());
    int x = row.left + 10 + columns[k] * text.charWidth;
    if (highlighted)
      p.fillRect(QRect(x, y, text.metrics.horizontalAdvance(s), text.metrics.height()), ToQColor(kHighlight));
    // The row boxes are filled white, so a white run would not show in its own colour.
    COLORREF colour = run.Colour() == RGB(255, 255, 255) ? kWhiteRunColour : run.Colour();
    p.setPen(ToQColor(colour));
    // drawText takes the baseline, so the ascent is added to make y the top of the line.
    p.drawText(x, y + text.metrics.ascent(), s);
  }
  p.restore();
}

void PaintRow(QPainter& p, const CElementRow& row, const ElementSource& source, const QImage& picture,
              const RowText& text) {
  CTextBlock block;
  source.Describe(row.index, block);
  bool open = source.IsOpen(row.index);
  const int x = row.left, y = row.top, right = row.left + row.width;

  DrawBox(p, x, y, right, y + kHeaderHeight, kBoxBorder, RGB(255, 255, 255));
  // Drawn after the header box, whose white fill would cover it.
  p.drawImage(right - 1 - picture.width(), y + 1, picture);
  // Whether a row opens is judged by its opened description, so a closed
  // row whose details show only when open still offers to open.
  if (row.lineCount > 1) {
    DrawChevrons(p, right, y, open);
    DrawBox(p, x + 15, y + kHeaderHeight, right, y + row.visibleHeight, kBoxBorder, RGB(255, 255, 255));
  }
  const auto& lines = block.Lines();
  if (lines.empty()) return;

  QString number = QString::fromStdString(FormatGroupedNumber(row.index));
  p.setPen(ToQColor(kNumberColour));
  // Subtracting the text width aligns the numbers on the right, each ending 100 pixels before the
  // row's edge.
  p.drawText(right - 100 - text.metrics.horizontalAdvance(number), y + 1 + text.metrics.ascent(), number);

  DrawLine(p, row, lines[0], y + 1, row.highlighted && row.highlightLine == 0, text);
  if (!open) return;
  for (size_t i = 1; i < lines.size(); ++i) {
    int lineY = y + 5 + kLineHeight * static_cast<int>(i);
    if (lineY >= row.top + row.visibleHeight) break;  // the rest is still hidden by the animation
    DrawLine(p, row, lines[i], lineY, row.highlighted && row.highlightLine == static_cast<int>(i), text);
  }
}

}  // namespace

void PaintElementView(QPainter& painter, const ElementViewGeometry& view, const KindPictures& pictures,
                      const QFont& font) {
  const int width = view.ViewWidth(), height = view.ViewHeight();
  painter.fillRect(QRect(0, 0, width, height), Qt::white);
  for (int i = 0; i < std::min(height, kStripes); ++i) {
    painter.setPen(ToQColor(StripeColour(i)));
    painter.drawLine(1, 2 + 3 * i, width - 2, 2 + 3 * i);
  }
  const ElementSource* source = view.Source();
  // Without a source the striped background alone is shown.
  if (!source) return;

  painter.setFont(font);
  QFontMetrics metrics(font);
  RowText text{metrics, ColumnWidth(font)};
  int64_t lastDrawn = -1;
  for (int slot = 0; slot < view.PaintedRows(); ++slot) {
    const CElementRow& row = view.Row(slot);
    // The same test as in Layout, so a slot that was not measured there is not drawn at an old
    // place.
    if (row.index <= lastDrawn) continue;  // empty slots and repeats
    lastDrawn = row.index;
    PaintRow(painter, row, *source, pictures.For(source->Kind(row.index)), text);
  }
}
