/*
 * Paints the program's pictures as simple shapes on a transparent 16 × 16 pixmap and returns them
 * as icons. SablemereIcon prepares the painter, Draw chooses shapes and colours by glyph, and
 * Triangle supplies the arrow shared by the run and step pictures. Nothing is cached, so each call
 * paints anew, and as with any QPixmap the GUI application must exist first.
 */
#include "qualitycmp/shell/maindlg/sablemere_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr int kSize = 16;

// The height is fixed at 3 to 13 with the tip at 8, the middle of the icon. With left 4, right 13
// and pointsRight set, the base stands at x = 4 and the tip at (13, 8).
void Triangle(QPainter& p, qreal left, qreal right, bool pointsRight) {
  QPainterPath path;
  const qreal tip = pointsRight ? right : left, base = pointsRight ? left : right;
  path.moveTo(base, 3);
  path.lineTo(tip, 8);
  path.lineTo(base, 13);
  path.closeSubpath();
  p.fillPath(path, p.brush());
}

void Draw(QPainter& p, SablemereGlyph glyph) {
  const QColor ink(30, 60, 120);
  p.setPen(QPen(ink, 1.5));
  p.setBrush(ink);
  switch (glyph) {
    case SablemereGlyph::kProgram:
      // Two pictures side by side, the second slightly off the first.
      p.setBrush(QColor(90, 150, 220));
      p.drawRect(QRectF(1.5, 3.5, 7, 9));
      p.setBrush(QColor(230, 150, 60));
      p.drawRect(QRectF(7.5, 4.5, 7, 9));
      break;
    case SablemereGlyph::kOpen:
      p.setBrush(QColor(240, 200, 90));
      p.drawRect(QRectF(1.5, 4.5, 13, 9));
      p.drawLine(QPointF(1.5, 4.5), QPointF(5.5, 2.5));
      break;
    case SablemereGlyph::kGraph:
      p.setBrush(Qt::white);
      p.drawRect(QRectF(1.5, 5.5, 4, 5));
      p.drawRect(QRectF(10.5, 5.5, 4, 5));
      p.drawLine(QPointF(5.5, 8), QPointF(10.5, 8));
      break;
    case SablemereGlyph::kRun:
      Triangle(p, 4, 13, true);
      break;
    case SablemereGlyph::kPause:
      p.fillRect(QRectF(4, 3, 3, 10), ink);
      p.fillRect(QRectF(9, 3, 3, 10), ink);
      break;
    case SablemereGlyph::kBackward:
      p.fillRect(QRectF(3, 3, 2, 10), ink);
      Triangle(p, 5, 13, false);
      break;
    case SablemereGlyph::kStep:
      Triangle(p, 3, 10, true);
      p.fillRect(QRectF(11, 3, 2, 10), ink);
      break;
    case SablemereGlyph::kStepBack:
      p.fillRect(QRectF(3, 3, 2, 10), ink);
      Triangle(p, 6, 13, false);
      break;
    case SablemereGlyph::kReset:
      p.setBrush(Qt::NoBrush);
      // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
      // Starting at 60° and sweeping 300° leaves the gap at the upper right, where the short line
      // goes.
      p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 300 * 16);
      p.drawLine(QPointF(10.5, 2.5), QPointF(10.5, 6.5));
      break;
    case SablemereGlyph::kDump:
      p.setBrush(QColor(200, 210, 230));
      p.drawRect(QRectF(2.5, 2.5, 11, 11));
      p.fillRect(QRectF(5, 3, 6, 4), ink);
      break;
    case SablemereGlyph::kStopDump:
      p.setPen(QPen(QColor(180, 30, 30), 2));
      p.drawLine(QPointF(4, 4), QPointF(12, 12));
      p.drawLine(QPointF(12, 4), QPointF(4, 12));
      break;
  }
}

}  // namespace

QIcon SablemereIcon(SablemereGlyph glyph) {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  Draw(painter, glyph);
  // Painting must end before the pixmap is copied into the icon.
  painter.end();
  return QIcon(pixmap);
}
