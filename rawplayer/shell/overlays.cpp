#include "rawplayer/shell/overlays.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr uint32_t kWhite = 0x00FFFFFF;  // the colour bits; the fourth byte stays

uint32_t* Row(QImage& surface, int y) { return reinterpret_cast<uint32_t*>(surface.scanLine(y)); }

// Pixels x0..x1 (inclusive) of row y, clipped to the surface.
void XorRow(QImage& surface, int y, int x0, int x1) {
  if (y < 0 || y >= surface.height()) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, surface.width() - 1);
  uint32_t* row = Row(surface, y);
  for (int x = x0; x <= x1; ++x) row[x] ^= kWhite;
}

// Pixels y0..y1 (inclusive) of column x, clipped to the surface.
void XorColumn(QImage& surface, int x, int y0, int y1) {
  if (x < 0 || x >= surface.width()) return;
  y0 = std::max(y0, 0);
  y1 = std::min(y1, surface.height() - 1);
  for (int y = y0; y <= y1; ++y) Row(surface, y)[x] ^= kWhite;
}

// An axis-parallel segment without its end point, as a line-to draws it.
void XorSegment(QImage& surface, int x1, int y1, int x2, int y2) {
  if (y1 == y2 && x1 != x2) {
    XorRow(surface, y1, std::min(x1, x2 + (x2 > x1 ? -1 : 1)), std::max(x1, x2 + (x2 > x1 ? -1 : 1)));
  } else if (x1 == x2 && y1 != y2) {
    XorColumn(surface, x1, std::min(y1, y2 + (y2 > y1 ? -1 : 1)), std::max(y1, y2 + (y2 > y1 ? -1 : 1)));
  }
}

}  // namespace

void DrawGrid(QImage& surface, const GridState& grid) {
  if (!grid.enabled || surface.isNull() || surface.depth() != 32) return;
  const int w = surface.width(), h = surface.height();
  if (grid.cx > 0 && grid.cx < 31) {
    const int step = 1 << grid.cx;
    // Row by row: the vertical lines of one row are near in memory.
    for (int y = 0; y < h; ++y) {
      uint32_t* row = Row(surface, y);
      for (int x = step; x < w; x += step) row[x] ^= kWhite;
    }
  }
  if (grid.cy > 0 && grid.cy < 31)
    for (int y = 1 << grid.cy; y < h; y += 1 << grid.cy) XorRow(surface, y, 0, w - 1);
}

void DrawCropPath(QImage& surface, const MetricRegion& r) {
  if (r.mode == MetricRegion::kWhole || surface.isNull() || surface.depth() != 32) return;
  XorSegment(surface, r.x1, r.y1, r.x2, r.y1);
  XorSegment(surface, r.x2, r.y1, r.x2, r.y2);
  XorSegment(surface, r.x2, r.y2, r.x1, r.y2);
  XorSegment(surface, r.x1, r.y2, r.x1, r.y1);
}
