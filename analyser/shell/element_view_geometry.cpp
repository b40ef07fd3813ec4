/*
 * Decides which element each row slot shows and where the row lies, without drawing. A scroll
 * command picks a first element and a pixel offset, FillRows hands visible elements to the slots
 * from there, and Layout turns slots and offset into places. Line steps, clicks and the animation
 * then read those places, so they act on what was last laid out. While animating_ is set, Scroll
 * and LeftClick refuse to act, and AnimationTick has to be called until it answers false.
 */
#include "analyser/shell/element_view_geometry.h"

#include <algorithm>

using namespace element_view;

namespace element_view {

// Dividing by count + 1 keeps an empty list from dividing by zero and the result below 1000:
// element 50 of 199 gives 50 * 1000 / 200 = 250. An empty slot 0 (-1) counts as 0.
int ScrollBarPosition(int64_t first, int64_t count) {
  count = std::max<int64_t>(count, 0);
  first = std::clamp<int64_t>(first, 0, count);
  return static_cast<int>(first * kScrollRange / (count + 1));
}

// 20 rows of 99 elements give 20 * 1000 / 100 = 200. In a list of a million the division yields 0,
// which is raised to 1.
int ScrollBarPage(int64_t rows, int64_t count) {
  count = std::max<int64_t>(count, 0);
  rows = std::clamp<int64_t>(rows, 0, kSlots);
  return static_cast<int>(std::clamp<int64_t>(rows * kScrollRange / (count + 1), 1, kScrollRange));
}

// Position 500 of 101 elements gives 50. With a single element the limit is -1, which FillRows
// takes as the start of the list.
int64_t ThumbTarget(int position, int64_t count) {
  position = std::clamp(position, 0, kScrollRange);
  count = std::max<int64_t>(count, 0);
  return std::min(position * count / kScrollRange, count - 2);
}

// A two-line row is 40 high when open, so its step is 190 / 25 = 7: it opens 17, 24, 31, 38, 40
// and closes 40, 33, 26, 19, 17.
int AnimationStep(bool opening, int visibleHeight, int fullHeight) {
  int step = (fullHeight + 150) / 25;
  if (opening) return fullHeight > kAnimationLimit ? fullHeight : std::min(fullHeight, visibleHeight + step);
  int height = visibleHeight - step;
  return (height < kClosedHeight || fullHeight > kAnimationLimit) ? kClosedHeight : height;
}

}  // namespace element_view

ElementViewGeometry::ElementViewGeometry(ElementSource* source) : source_(source) {}

void ElementViewGeometry::SetViewSize(int width, int height) {
  viewWidth_ = std::max(width, 0);
  viewHeight_ = std::max(height, 0);
}

void ElementViewGeometry::Layout() {
  paintedRows_ = 0;
  lastPaintedIndex_ = -1;
  int64_t lastDrawn = -1;
  int y = scrollOffset_;
  int lastBottom = 0;
  int64_t count = Count();
  if (count > 0) {
    for (int slot = 0; slot < kSlots; ++slot) {
      CElementRow& row = rows_[static_cast<size_t>(slot)];
      // In a view 100 high with offset 0, closed rows start at y = 0, 17, 34, 51 and 68; the next,
      // at 85, fails the test. An index past the end, left from a longer list, also stops the
      // layout.
      if (y + 30 >= viewHeight_ || row.index > count - 1) break;
      // Empty slots (-1) and repeats take no place on screen.
      if (row.index > lastDrawn) {
        MeasureRow(row, kRowX, y + kRowTopGap, viewWidth_ - 2 * kRowX);
        lastBottom = y + kRowTopGap + row.visibleHeight;
        ++paintedRows_;
        lastDrawn = lastPaintedIndex_ = row.index;
      }
      if (slot == 0) firstRowTop_ = y + kRowTopGap;
      y += row.visibleHeight;
    }
  }
  lastRowBottom_ = lastBottom;
}

// Needs a source, which Layout ensures by calling it only when the count is above zero. A closed
// row keeps the height it came with, since it is SetRowElement that puts it back to 17.
void ElementViewGeometry::MeasureRow(CElementRow& row, int x, int y, int width) {
  if (row.index < 0) return;
  int lines = source_->OpenLineCount(row.index);
  row.lineCount = lines;
  row.fullHeight = OpenHeight(lines);
  row.left = x;
  row.top = y;
  row.width = width;
  row.visibleHeight = std::min(row.visibleHeight, row.fullHeight);
  if (source_->IsOpen(row.index) && !row.animating) row.visibleHeight = row.fullHeight;
  // Must come last: OpenHeight(1) is 24, so an open element of one line would otherwise be drawn
  // taller than a closed one.
  if (lines == 1) row.visibleHeight = kClosedHeight;
}

// Nothing is painted afterwards until elements are assigned to the slots again. A running
// animation is dropped too, so its next tick answers false.
void ElementViewGeometry::Reset() {
  for (CElementRow& row : rows_) {
    EmptySlot(row);
    row.visibleHeight = row.fullHeight = kClosedHeight;
    row.lineCount = 0;
    row.animating = row.highlighted = false;
    row.highlightLine = -1;
  }
  animating_ = false;
  scrollOffset_ = paintedRows_ = lastRowBottom_ = firstRowTop_ = 0;
  lastPaintedIndex_ = -1;
}

void ElementViewGeometry::EmptySlot(CElementRow& row) {
  row.index = -1;
  row.left = row.top = kEmptySlotPosition;
}

// The search starts at first itself and goes on behind each element found, so hidden elements take
// no slot: with 3, 4 and 8 visible, first = 4 fills 4 and 8 and empties the rest. With an empty
// list the slots stay as they were.
void ElementViewGeometry::FillRows(int64_t first) {
  if (Count() <= 0) return;
  int64_t cur = first <= 0 ? -1 : first - 1;
  for (int slot = 0; slot < kSlots; ++slot) {
    cur = NextVisible(cur + 1);
    if (cur < 0) {
      for (int rest = slot; rest < kSlots; ++rest) EmptySlot(rows_[static_cast<size_t>(rest)]);
      return;
    }
    SetRowElement(slot, cur);
  }
}

void ElementViewGeometry::SetRowElement(int slot, int64_t index) {
  CElementRow* row = RowAt(slot);
  if (!row) return;
  int64_t last = Count() - 1;
  if (index < 0 || last < 0) {
    EmptySlot(*row);
    return;
  }
  row->index = std::min(index, last);
  // An open row takes the height of the slot's last measure until the next
  // layout measures the element it now shows.
  if (!row->animating) row->visibleHeight = IsElementOpen(row->index) ? row->fullHeight : kClosedHeight;
}

int64_t ElementViewGeometry::WalkUpOneView(int64_t cand) const {
  int64_t heights = 0;
  for (;;) {
    cand = PrevVisible(cand - 1);
    if (cand < 0) return -1;
    heights += kClosedHeight;
    if (source_->IsOpen(cand)) {
      int lines = source_->OpenLineCount(cand);
      // Together with the 17 above this equals OpenHeight: three lines give 17 + 48 - 9 = 56. The
      // two formulas have to change together.
      if (lines > 1) heights += int64_t(kLineHeight) * lines - 9;
    }
    if (heights + 10 > viewHeight_) return cand;
  }
}

void ElementViewGeometry::ScrollTo(int64_t first, bool repaint) {
  scrollOffset_ = 0;
  if (!source_) return;
  // The list scrolls at most two elements past the element from which the
  // rest of the list no longer fits into the view.
  int64_t cand = PrevVisible(Count() - 1) + 1;
  // The walk excludes its start, hence the + 1 above. With 100 closed, visible elements in a view
  // 100 high it counts 99 down to 94, where 6 * 17 + 10 exceeds 100, so the list scrolls no
  // further than 96.
  if (viewHeight_ >= 10) cand = std::max<int64_t>(WalkUpOneView(cand), 0);
  FillRows(std::min(first, cand + 2));
  if (repaint) Paint();
}

void ElementViewGeometry::LineDown(bool repaint) {
  if (lastRowBottom_ < viewHeight_ - 40) return;  // the end is already in view
  scrollOffset_ -= kClosedHeight;
  const CElementRow& first = rows_[0];
  if (first.top + first.visibleHeight + 5 < 0) {
    // Slot 0 has left the view: the next element takes slot 0, placed where
    // slot 1 lay at the last layout (read before the fill empties slots).
    int slot1Top = rows_[1].top;
    int64_t next = NextVisible(first.index + 1);
    if (next >= 0) FillRows(next);
    // Keeps the movement at 17 pixels although the slots shift: with slot 1 at -7 the offset
    // becomes -7 - 10 - 17 = -34, and the new slot 0 lands at -24.
    scrollOffset_ = slot1Top - kRowTopGap - kClosedHeight;
  }
  if (repaint) Paint();
}

void ElementViewGeometry::LineUp(bool repaint) {
  scrollOffset_ += kClosedHeight;
  if (firstRowTop_ > 0) {
    // The top of slot 0 is in view: the element above comes in with its last
    // 17 pixels, or whole when closed. At the top of the list the view stays.
    int64_t prev = PrevVisible(rows_[0].index - 1);
    scrollOffset_ = 0;
    if (prev >= 0) {
      FillRows(prev);
      int lines = IsElementOpen(prev) ? source_->OpenLineCount(prev) : 0;
      // A three-line row gets offset 9 - 48 = -39 and is 56 high, so the row below it starts at
      // -39 + 56 + 10 = 27, the same place as below a closed row.
      if (lines > 1) scrollOffset_ = 9 - kLineHeight * lines;
    }
  }
  if (repaint) Paint();
}

void ElementViewGeometry::PageUp(bool repaint) {
  int64_t first = rows_[0].index;
  if (viewHeight_ < 10) {
    ScrollTo(first + 1, repaint);
    return;
  }
  // The + 1 makes the walk count the present first row as well: from element 50, closed rows in a
  // view 100 high lead to 45.
  ScrollTo(std::max<int64_t>(WalkUpOneView(first + 1), 0), repaint);
}

void ElementViewGeometry::PageDown(bool repaint) {
  // The first element that was not painted becomes the new slot 0; at the end of the list there is
  // none and only the test below can act.
  int64_t next = NextVisible(lastPaintedIndex_ + 1);
  if (next > 0) ScrollTo(next, repaint);
  if (lastRowBottom_ < viewHeight_ - 40) ScrollToEnd(repaint);
}

void ElementViewGeometry::ScrollToEnd(bool repaint) {
  scrollOffset_ = 0;
  // The last visible element goes into slot 0 only as the starting point from which PageUp walks
  // back one view.
  FillRows(PrevVisible(Count() - 1));
  PageUp(false);
  LineDown(false);  // acts on the places of the last layout
  ClearHighlights();
  if (repaint) Paint();
}

std::optional<int> ElementViewGeometry::Scroll(ScrollCommand command, int thumbPosition) {
  int64_t count = Count();
  if (animating_ || count <= 0) return std::nullopt;
  std::optional<int> position;
  switch (command) {
    case ScrollCommand::kThumb:
      position = std::clamp(thumbPosition, 0, kScrollRange);
      ScrollTo(ThumbTarget(*position, count), true);
      break;
    case ScrollCommand::kLineUp:
      LineUp(true);
      break;
    case ScrollCommand::kLineDown:
      LineDown(true);
      break;
    case ScrollCommand::kPageUp:
      PageUp(true);
      break;
    case ScrollCommand::kPageDown:
      PageDown(true);
      break;
    case ScrollCommand::kTop:
      ScrollTo(0, true);
      position = 0;
      break;
    case ScrollCommand::kBottom:
      // Lays the rows out without a pixel offset first, because LineDown inside ScrollToEnd reads
      // the last layout.
      ScrollTo(FirstIndex(), true);
      ScrollToEnd(true);
      position = kScrollRange;
      break;
  }
  // Thumb, top and bottom commands have set their own answer; line and page steps derive it from
  // the element now in slot 0.
  if (!position) position = ScrollBarPosition(FirstIndex(), count);
  ClearHighlights();
  return position;
}

std::optional<int> ElementViewGeometry::Wheel(int delta) {
  ClearHighlights();
  return Scroll(delta <= 0 ? ScrollCommand::kLineDown : ScrollCommand::kLineUp);
}

// Callers step past the ends freely, as with cur + 1 or cand - 1, and rely on this check to answer
// -1.
int64_t ElementViewGeometry::NextVisible(int64_t i) const {
  if (!source_ || i < 0 || i >= Count()) return -1;
  return source_->NextVisible(i);
}

int64_t ElementViewGeometry::PrevVisible(int64_t i) const {
  if (!source_ || i < 0 || i >= Count()) return -1;
  return source_->PrevVisible(i);
}

bool ElementViewGeometry::HeaderContains(const CElementRow& row, int x, int y) const {
  // All bounds are exclusive: a header at top 10 takes y from 11 to 27. The next closed row, at
  // 27, starts to answer at 28, so no point hits both.
  return row.left < x && x < row.left + row.width && row.top < y && y < row.top + kHeaderHeight;
}

int64_t ElementViewGeometry::HitElement(int x, int y) const {
  if (y < 0 || y > viewHeight_) return -1;
  int slot = HitSlot(x, y);
  return slot < 0 ? -1 : rows_[static_cast<size_t>(slot)].index;
}

// Slots from paintedRows_ on may still hold places of an earlier layout and must not be tested.
int ElementViewGeometry::HitSlot(int x, int y) const {
  for (int slot = 0; slot < paintedRows_; ++slot)
    if (HeaderContains(rows_[static_cast<size_t>(slot)], x, y)) return slot;
  return -1;
}

bool ElementViewGeometry::IsOverOpenableHeader(int x, int y) const {
  if (Count() <= 0 || y < 0 || y > viewHeight_) return false;
  for (int slot = 0; slot < paintedRows_; ++slot) {
    const CElementRow& row = rows_[static_cast<size_t>(slot)];
    if (row.index >= 0 && HeaderContains(row, x, y)) return row.lineCount > 1;
  }
  return false;
}

void ElementViewGeometry::ClickLine(int x, int y) {
  ClearHighlights();
  for (int slot = 0; slot < paintedRows_; ++slot) {
    const CElementRow& row = rows_[static_cast<size_t>(slot)];
    if (row.left < x && x < row.left + row.width && row.top + kHeaderHeight <= y && y < row.top + row.visibleHeight) {
      // Inverts the painter's line position, top + 5 + 16 * line: 40 pixels below the top gives 35
      // / 16 = 2. Just under the header the division gives 0, raised to 1.
      SetRowHighlight(slot, std::max(1, (y - row.top - 5) / kLineHeight));
      break;
    }
  }
  Paint();
}

int ElementViewGeometry::FindVisibleSlot(int64_t index, bool withOpenHeight) const {
  for (int slot = 1; slot < paintedRows_; ++slot) {
    const CElementRow& row = rows_[static_cast<size_t>(slot)];
    if (row.index != index) continue;
    int extent = withOpenHeight && source_ ? kLineHeight * source_->OpenLineCount(index) : 0;
    return row.top + extent < viewHeight_ ? slot : -1;
  }
  return -1;
}

void ElementViewGeometry::SetRowHighlight(int slot, int line) {
  if (CElementRow* row = RowAt(slot)) {
    row->highlighted = true;
    row->highlightLine = line;
  }
}

void ElementViewGeometry::ClearHighlights() {
  for (CElementRow& row : rows_) {
    row.highlighted = false;
    row.highlightLine = -1;
  }
}

void ElementViewGeometry::GoToElement(int64_t index, int line, bool withOpenHeight, int64_t scrollTo) {
  Layout();  // the caller may just have opened or shown the element
  ClearHighlights();
  int slot = FindVisibleSlot(index, withOpenHeight);
  if (slot < 0) {
    // Near the end of the list the scroll stops early, so the element may
    // land below slot 0: look for it again.
    ScrollTo(scrollTo >= 0 ? scrollTo : index, true);
    // The open height is left out now, so a row whose description runs past the bottom is still
    // accepted.
    slot = std::max(FindVisibleSlot(index, false), 0);
  }
  SetRowHighlight(slot, line);
  Paint();
}

int ElementViewGeometry::GetRowVisibleHeight(int slot) const {
  const CElementRow* row = RowAt(slot);
  return row ? row->visibleHeight : -1;
}

void ElementViewGeometry::SetRowVisibleHeight(int slot, int height) {
  if (CElementRow* row = RowAt(slot)) row->visibleHeight = height;
}

int ElementViewGeometry::GetRowFullHeight(int slot) const {
  const CElementRow* row = RowAt(slot);
  return row ? row->fullHeight : -1;
}

void ElementViewGeometry::SetRowAnimating(int slot, bool animating) {
  if (CElementRow* row = RowAt(slot)) row->animating = animating;
}

bool ElementViewGeometry::IsElementOpen(int64_t n) const { return source_ && source_->IsOpen(n); }

void ElementViewGeometry::OpenElement(int64_t n) {
  if (source_) source_->SetOpen(n, true);
}

void ElementViewGeometry::CloseElement(int64_t n) {
  if (source_) source_->SetOpen(n, false);
}

void ElementViewGeometry::OpenAll() {
  // A count above zero also proves that source_ is not null.
  if (Count() > 0) source_->SetAllOpen(true);
}

void ElementViewGeometry::CloseAll() {
  if (Count() > 0) source_->SetAllOpen(false);
}

bool ElementViewGeometry::LeftClick(int x, int y) {
  if (animating_) return false;
  if (IsOverOpenableHeader(x, y)) {
    animating_ = true;
    // The direction is kept because the first opening tick already marks the element open.
    opening_ = !IsElementOpen(HitElement(x, y));
    clickX_ = x;
    clickY_ = y;
    return true;
  }
  ClickLine(x, y);
  return false;
}

bool ElementViewGeometry::AnimationTick() {
  if (!animating_) return false;
  // The row is found again at every tick through the click point: rows above
  // it do not move while the animation runs (scrolling is blocked).
  int64_t element = HitElement(clickX_, clickY_);
  int slot = HitSlot(clickX_, clickY_);
  // Opening marks the element at the start and closing only at the end, so its detail lines can be
  // drawn throughout both.
  if (opening_) OpenElement(element);
  // If no row lies under the click point, slot is -1 and so is the full height; both directions
  // then count as done in this same tick.
  int full = GetRowFullHeight(slot);
  int height = AnimationStep(opening_, GetRowVisibleHeight(slot), full);
  // Without this flag MeasureRow would stretch the open row to its full height in the paint below.
  SetRowAnimating(slot, true);
  SetRowVisibleHeight(slot, height);
  bool done = opening_ ? height >= full : height <= kClosedHeight;
  if (done) {
    if (!opening_) CloseElement(element);
    SetRowAnimating(slot, false);
    animating_ = false;
    // Must follow the two calls above: SetRowElement sets a closed row back to 17 only once the
    // element is closed and the row no longer animates.
    FillRows(FirstIndex());
  }
  Paint();
  return !done;
}
