/*
 * Computes what the plot shows, as plain functions on small structs. In a PointWindow, line and
 * thumb moves and zooming derive the point indices from the per mille page and position, while
 * paging and FitAfterCollect go the other way; ClampWindow then brings the indices back within the
 * points. The vertical functions turn a scale and a bar position into a pixel offset, and the
 * mapping functions use both to convert between points and pixels.
 */
#include "analyser/shell/times_window.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "analyser/model/text_format.h"

namespace times_plot {

namespace {

// Pixel coordinates far outside any plot, but safe to draw with.
constexpr int64_t kFarPixels = 1'000'000;

// Never 0, since ScrollVertical divides by the page.
int ClampPage(int64_t page) { return static_cast<int>(std::clamp<int64_t>(page, 1, kScrollRange)); }

// first and last inside 0 .. count - 1, first before last whenever there
// are two points.
void ClampWindow(PointWindow& w, int64_t count) {
  // count must be at least 1, so callers return early without points. last is clamped first
  // because it bounds first. With 100 points, 99..99 becomes 98..99 and 0..0 becomes 0..1.
  w.last = std::clamp<int64_t>(w.last, 0, count - 1);
  w.first = std::clamp<int64_t>(w.first, 0, w.last);
  if (w.first == w.last && w.last > 0) w.first = w.last - 1;
  if (w.first == w.last && w.last < count - 1) ++w.last;
}

// The end lies one per mille further than in FromZoom: with 2001 points, page 100 and position 50,
// this gives 100..302 and FromZoom 100..300. It can pass the last point until ClampWindow cuts it.
void FromPosition(PointWindow& w, int64_t count) {
  w.first = int64_t{w.position} * (count - 1) / kScrollRange;
  w.last = (count - 1) * (w.page + w.position + 1) / kScrollRange;
}

void FromZoom(PointWindow& w, int64_t count) {
  w.first = int64_t{w.position} * (count - 1) / kScrollRange;
  w.last = int64_t{w.position + w.page} * (count - 1) / kScrollRange;
}

int PositionOf(int64_t first, int64_t count) {
  return static_cast<int>(std::clamp<int64_t>(first * kScrollRange / count, 0, kScrollRange));
}

}  // namespace

void FitAfterCollect(PointWindow& w, int64_t count) {
  if (count <= 0) return;
  // The window keeps its end if that point still exists: the default 0..150 over 1000 points
  // stays, with page 151; over 100 points it becomes 0..99 and the page is capped at 1000.
  const int64_t span = std::max<int64_t>(10, std::llabs(w.last - w.first) + 1);
  w.last = std::min(w.last, count - 1);
  w.first = std::max<int64_t>(0, w.last - span + 1);
  w.page = ClampPage(span * kScrollRange / count);
  w.position = PositionOf(w.first, count);
  ClampWindow(w, count);
}

void Scroll(PointWindow& w, int64_t count, WindowScroll action, int thumb) {
  if (count <= 0) return;
  switch (action) {
    case WindowScroll::kLineRight:
      if (w.position < kScrollRange - w.page) ++w.position;
      FromPosition(w, count);
      break;
    case WindowScroll::kLineLeft:
      if (w.position - 1 >= 0) --w.position;
      FromPosition(w, count);
      break;
    case WindowScroll::kThumb:
      w.position = std::clamp(thumb, 0, kScrollRange);
      FromPosition(w, count);
      break;
    case WindowScroll::kPageLeft: {
      const int64_t span = std::llabs(w.last - w.first);
      // Paging counts in points, and first must be read before it is overwritten: 200..300 becomes
      // 101..201, so the old first point stays in view.
      w.last = w.first + 1;
      w.first = std::max<int64_t>(0, w.first + 1 - span);
      w.position = PositionOf(w.first, count);
      break;
    }
    case WindowScroll::kPageRight: {
      const int64_t span = std::llabs(w.last - w.first);
      w.first = w.last + 1;
      w.last = w.last + 1 + span;
      // At the end the window keeps its width and ends at the last point.
      if (w.last > count - 1) {
        w.last = count - 1;
        w.first = std::max<int64_t>(0, w.last - span);
      }
      w.position = PositionOf(w.first, count);
      break;
    }
  }
  ClampWindow(w, count);
}

void ZoomIn(PointWindow& w, int64_t count) {
  if (count <= 0) return;
  const int half = w.page / 2;
  // Tests the window the halved page would give. With 1001 points and position 0, page 50 shrinks
  // to 25 (25 > 20), but 25 stays, as 12 is too few.
  if ((count - 1) * (w.position + half) / kScrollRange - w.first > kMinZoomPoints) w.page = ClampPage(half);
  FromZoom(w, count);
  ClampWindow(w, count);
}

void ZoomOut(PointWindow& w, int64_t count) {
  if (count <= 0) return;
  w.page = ClampPage(int64_t{w.page} * 2);
  FromZoom(w, count);
  Scroll(w, count, WindowScroll::kLineLeft);
}

int64_t ScaleTicks(int sliderPosition) {
  const int p = std::clamp(sliderPosition, kSliderMin, kSliderMax);
  // The formula would give 0 at the top position, and the scale is used as a divisor. Position 19
  // gives 45000 ticks, position 1 gives 855000.
  return p == kSliderMax ? 9000 : int64_t{kSliderMax - p} * 45000;
}

VerticalScroll FitVertical(const CTimeSeries& series, int64_t scale) {
  int64_t range = series.maximum - series.minimum;
  if (range <= 0) range = 1;
  VerticalScroll v;
  // The page is the share of the range that fits between the quarter lines: range 180000 at scale
  // 45000 gives 90000 * 1000 / 180000 = 500, which position 250 centres.
  v.page = ClampPage(2 * scale * kScrollRange / range);
  v.position = kScrollRange / 2 - v.page / 2;
  v.offset = 0;
  return v;
}

void ScrollVertical(VerticalScroll& v, VerticalStep step, int64_t scale, int plotHeight, int thumb) {
  switch (step) {
    case VerticalStep::kLineDown:
      if (v.position < kScrollRange - v.page) ++v.position;
      break;
    case VerticalStep::kLineUp:
      if (v.position - 1 >= 0) --v.position;
      break;
    case VerticalStep::kThumb:
      v.position = std::clamp(thumb, 0, kScrollRange);
      break;
  }
  if (scale <= 0) return;
  // Distance from the centred position, then in pixels: page 500, position 150 and height 400 at
  // scale 45000 give 100 * 45000 / 500 = 9000, and 9000 * 400 / 45000 = 80 pixels down.
  const int64_t shift = (kScrollRange / 2 - v.page / 2) - v.position;
  const int64_t pixels = shift * scale / v.page * plotHeight / scale;
  v.offset = static_cast<int>(std::clamp<int64_t>(pixels, -kFarPixels, kFarPixels));
}

int PointX(const PlotRect& r, const PointWindow& w, int64_t i) {
  if (w.last <= w.first) return r.left + 40;
  const int64_t x = r.left + 40 + int64_t{r.Width() - 80} * (i - w.first) / (w.last - w.first);
  return static_cast<int>(std::clamp<int64_t>(x, -kFarPixels, kFarPixels));
}

// Screen y grows downwards, so the delta is subtracted: with top and offset 0, height 400 and
// scale 45000, a delta of 22500 gives 200 - 50 = 150.
int DeltaY(const PlotRect& r, int offset, int64_t scale, int64_t delta) {
  if (scale <= 0) scale = 1;
  const int64_t y = int64_t{r.top} + offset + r.Height() / 2 - delta * (r.Height() / 4) / scale;
  return static_cast<int>(std::clamp<int64_t>(y, -kFarPixels, kFarPixels));
}

int GridLineCount(const PlotRect& r) { return std::max(0, (r.Width() - 120) / 100); }

std::optional<int64_t> CandidateAt(const PlotRect& r, const PointWindow& w, const CTimeSeries& series, int mouseX) {
  const int64_t last = std::min(w.last, series.Count() - 1);
  if (last < w.first || mouseX > r.right - 30 || PointX(r, w, w.first) > mouseX) return std::nullopt;
  // x grows with the point index: the last point not right of the mouse.
  int64_t lo = w.first;
  int64_t hi = last;
  while (lo < hi) {
    // Rounded up so that lo = mid advances: with lo 4 and hi 5, rounding down would repeat 4
    // forever. Of several points on one pixel the search ends at the last.
    const int64_t mid = lo + (hi - lo + 1) / 2;
    if (PointX(r, w, mid) <= mouseX) lo = mid;
    else hi = mid - 1;
  }
  if (lo < last && PointX(r, w, lo + 1) - mouseX < mouseX - PointX(r, w, lo)) return lo + 1;
  return lo;
}

bool InPickArea(const PlotRect& r, int mouseX, int mouseY) {
  return mouseX >= r.left + 40 && mouseX <= r.right - 40 && mouseY >= r.top + 30 && mouseY <= r.bottom - 30;
}

int64_t ValueAtY(const PlotRect& r, int offset, int64_t scale, int mouseY) {
  const int quarter = r.Height() / 4;
  // A plot under 4 pixels high has no quarter to divide by. Otherwise this reverses DeltaY: 50
  // pixels above zero at height 400 and scale 45000 are 50 * 45000 / 100 = 22500 ticks.
  if (quarter == 0) return 0;
  const int64_t above = int64_t{r.top} + offset + r.Height() / 2 - mouseY;
  int64_t value = above * scale / quarter;
  if (mouseY < r.top + offset + quarter) ++value;
  return value;
}

std::string CursorReadout(int64_t element, int64_t value) {
  return fmt::sprintf("PacketNum: %s Delta: %s ms (%s)", FormatGroupedNumber(element), FormatGroupedNumber(value / 90),
                      FormatGroupedNumber(value));
}

}  // namespace times_plot
