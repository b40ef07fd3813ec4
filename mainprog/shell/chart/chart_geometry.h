#pragma once
// The chart bar's drawing arithmetic, Qt-free: the 640 x 120 picture, bar
// widths by zoom, heights scaled to a maximum, and the bar outline colour.
// A maximum of 0 scales everything to 0, so nothing is divided by zero.

#include <cstdint>

#include "platform/gui/colorref.h"

namespace chart {

constexpr int kWidth = 640;
constexpr int kHeight = 120;
constexpr int kZoomLevels = 5;

// 16, 8, 4, 2 or 1 pixels.
constexpr int BarWidth(int zoom) { return 16 >> zoom; }
// 40, 80, 160, 320 or 640 pictures.
constexpr int PageFrames(int zoom) { return kWidth / BarWidth(zoom); }

// The darker outline of a bar: c - c / 4 on the whole 0x00BBGGRR value (the
// borrow crosses channels on purpose: it is the chart's own look).
constexpr COLORREF OutlineColour(COLORREF c) { return c - c / 4; }

// ⌊value × 120 / maximum⌋ within 0..120; 0 when the maximum is 0.
int BarHeight(int64_t value, uint32_t maximum);

// The stacked parts of a bar, from the bottom: coefficient, motion-vector
// and intra-prediction bytes. A hidden part still takes its place.
struct BarParts {
  int coefficient = 0;
  int motionVectors = 0;
  int intraPrediction = 0;
};
BarParts StackedParts(int32_t coefficientBits, int32_t mvBits, int32_t intraPredBits, uint32_t maximum,
                      bool intraPredictionVisible);

// The y of a bitrate line at `value`, scaled so that `largest` reaches the
// top; the bottom edge when `largest` is 0.
int LineY(int64_t value, uint32_t largest);

}  // namespace chart
