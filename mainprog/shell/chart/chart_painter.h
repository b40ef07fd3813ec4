#pragma once
// ChartPainter: draws the chart bar's 640 x 120 picture — one bar per
// picture coloured by its type, the stacked parts, the cursor on the current
// picture and the three bitrate lines — from the source and the settings.

#include <QImage>
#include <cstdint>

#include "mainprog/backend/app_settings.h"
#include "mainprog/shell/chart/chart_source.h"

class QPainter;

class ChartPainter {
 public:
  ChartPainter(const ChartSource& source, const AppSettings& settings) : source_(source), settings_(settings) {}

  // The picture with `first` at the left edge at `zoom` (0..4).
  QImage Paint(int32_t first, int zoom) const;

 private:
  void PaintBars(QPainter& painter, int32_t first, int zoom) const;
  void PaintCursor(QPainter& painter, int32_t first, int zoom) const;
  void PaintLines(QPainter& painter, int32_t first, int zoom) const;

  const ChartSource& source_;
  const AppSettings& settings_;
};
