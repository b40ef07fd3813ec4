#pragma once
// The arithmetic of the Times Dynamics plot, without any widget: which
// points the window shows (scrolled and zoomed through a scroll bar that
// works in per mille of the points), the vertical scale and offset, where a
// point is drawn and which point lies under the mouse. Every division is
// guarded, so a window of one point or a plot a few pixels wide draws
// without dividing by zero.

#include <cstdint>
#include <optional>
#include <string>

#include "analyser/shell/time_series.h"

namespace times_plot {

constexpr int kScrollRange = 1000;
// A window of this many points or fewer is not narrowed by zooming in.
constexpr int64_t kMinZoomPoints = 20;
constexpr int kSliderMin = 1;
constexpr int kSliderMax = 20;
constexpr int kSliderStart = 19;

// The points shown, first to last, and the horizontal scroll bar standing
// for them: page and position in per mille of the points.
struct PointWindow {
  int64_t first = 0;
  int64_t last = 150;
  int page = kScrollRange;
  int position = 0;
};

enum class WindowScroll { kLineLeft, kLineRight, kPageLeft, kPageRight, kThumb };

// After a collection of `count` points: at least ten points wide, ending at
// the last point at the latest.
void FitAfterCollect(PointWindow& w, int64_t count);
void Scroll(PointWindow& w, int64_t count, WindowScroll action, int thumb = 0);
void ZoomIn(PointWindow& w, int64_t count);
void ZoomOut(PointWindow& w, int64_t count);

// The vertical scale: the deltas the quarter lines stand for, in ticks, at
// slider position p (1 to 20); 500 ms at the start, 100 ms at 20.
int64_t ScaleTicks(int sliderPosition);

// The vertical scroll bar (per mille of the deltas' range) and the pixel
// offset of the zero line it gives.
struct VerticalScroll {
  int page = kScrollRange;
  int position = 0;
  int offset = 0;  // pixels
};
// Page and position for the series' range at this scale; offset 0.
VerticalScroll FitVertical(const CTimeSeries& series, int64_t scale);
enum class VerticalStep { kLineUp, kLineDown, kThumb };
void ScrollVertical(VerticalScroll& v, VerticalStep step, int64_t scale, int plotHeight, int thumb = 0);

// The plot's rectangle in widget pixels, and what the painter and the
// pickers need of the state.
struct PlotRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// x of point i of the window: the first point 40 pixels in, the last 40
// pixels before the right edge.
int PointX(const PlotRect& r, const PointWindow& w, int64_t i);
// y of a delta: the zero line in the middle (moved by the offset), the
// quarter lines at +scale and -scale.
int DeltaY(const PlotRect& r, int offset, int64_t scale, int64_t delta);
// Vertical grid lines: (width - 120) / 100 of them; none in a plot narrower
// than 220 pixels.
int GridLineCount(const PlotRect& r);

// The point under mouse x: of the points not right of it, the last, or the
// one after it when that one lies strictly nearer. Nothing when the window
// holds no point left of the mouse, or the mouse lies in the right margin.
std::optional<int64_t> CandidateAt(const PlotRect& r, const PointWindow& w, const CTimeSeries& series, int mouseX);
// The mouse lies in the plot's inner rectangle, where points are picked.
bool InPickArea(const PlotRect& r, int mouseX, int mouseY);
// The delta the mouse height stands for.
int64_t ValueAtY(const PlotRect& r, int offset, int64_t scale, int mouseY);

// "PacketNum: %s Delta: %s ms (%s)".
std::string CursorReadout(int64_t element, int64_t value);

}  // namespace times_plot
