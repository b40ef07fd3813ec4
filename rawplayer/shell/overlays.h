#pragma once
// The grid and the crop rectangle, drawn on a picture surface in white with
// XOR: every pixel a line covers has its colour inverted, so drawing the
// same lines again restores the picture, and a pixel two lines cross is
// inverted twice. Written on the pixels directly: a painter's XOR mode
// costs several milliseconds per full-height line on a 1080p surface.

#include <QImage>

#include "metrics/common/quality_metric.h"

struct GridState {
  int enabled = 0;
  int cx = 0;  // lines every 2^cx columns; none for 0
  int cy = 0;  // lines every 2^cy rows; none for 0
};

// Vertical lines at x = k·2^cx over the full height and horizontal lines at
// y = k·2^cy over the full width (k ≥ 1), when the grid is enabled.
void DrawGrid(QImage& surface, const GridState& grid);

// The path (x1, y1) → (x2, y1) → (x2, y2) → (x1, y2) → (x1, y1), each
// segment without its end point, so every corner is drawn once. Nothing
// in region mode 0; the parts outside the surface are left out.
void DrawCropPath(QImage& surface, const MetricRegion& region);
