#pragma once
// The grid and the crop rectangle, drawn on a picture surface with a white
// pen in XOR mode: drawing the same lines again restores the picture.

#include <QImage>

#include "metrics/common/quality_metric.h"

struct GridState {
  int enabled = 0;
  int cx = 0;  // lines every 2^cx columns; none for 0
  int cy = 0;  // lines every 2^cy rows; none for 0
};

void DrawGrid(QImage& surface, const GridState& grid);

// The path (x1, y1) → (x2, y1) → (x2, y2) → (x1, y2) → (x1, y1), each
// segment without its end point, so every corner is drawn once. Nothing
// in region mode 0.
void DrawCropPath(QImage& surface, const MetricRegion& region);
