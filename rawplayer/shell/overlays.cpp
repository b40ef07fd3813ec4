#include "rawplayer/shell/overlays.h"

#include <QPainter>
#include <cstdlib>

namespace {

void BeginXor(QPainter& painter) {
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(Qt::white, 0));
}

// A segment without its last point, as a line-to of the path draws it.
void XorSegment(QPainter& painter, int x1, int y1, int x2, int y2) {
  if (x1 == x2 && y1 == y2) return;
  const int sx = x2 > x1 ? 1 : x2 < x1 ? -1 : 0;
  const int sy = y2 > y1 ? 1 : y2 < y1 ? -1 : 0;
  painter.drawLine(x1, y1, x2 - sx, y2 - sy);
}

}  // namespace

void DrawGrid(QImage& surface, const GridState& grid) {
  if (!grid.enabled || surface.isNull()) return;
  QPainter painter(&surface);
  BeginXor(painter);
  const int w = surface.width(), h = surface.height();
  if (grid.cx > 0 && grid.cx < 31)
    for (int x = 1 << grid.cx; x < w; x += 1 << grid.cx) painter.drawLine(x, 0, x, h - 1);
  if (grid.cy > 0 && grid.cy < 31)
    for (int y = 1 << grid.cy; y < h; y += 1 << grid.cy) painter.drawLine(0, y, w - 1, y);
}

void DrawCropPath(QImage& surface, const MetricRegion& r) {
  if (r.mode == MetricRegion::kWhole || surface.isNull()) return;
  QPainter painter(&surface);
  BeginXor(painter);
  XorSegment(painter, r.x1, r.y1, r.x2, r.y1);
  XorSegment(painter, r.x2, r.y1, r.x2, r.y2);
  XorSegment(painter, r.x2, r.y2, r.x1, r.y2);
  XorSegment(painter, r.x1, r.y2, r.x1, r.y1);
}
