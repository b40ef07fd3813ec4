#pragma once
// The element view without its drawing: which element each of the 70 row
// slots shows, where each row lay at the last layout, scrolling by 17-pixel
// steps and pages, hit tests, line highlights and the open/close animation.
// Coordinates are the view's own (0, 0 at its top-left corner); every index
// is a 64-bit element index. The widget (element_view.h) adds the drawing.

#include <array>
#include <cstdint>
#include <optional>

#include "analyser/shell/element_source.h"

// One row slot: the element it shows and its geometry at the last layout.
struct CElementRow {
  int64_t index = 0;  // element shown; -1 marks an empty slot
  int left = 0;
  int top = 0;
  int width = 0;
  int visibleHeight = 17;  // drawn height: 17 closed, fullHeight open, between while animating
  int fullHeight = 17;     // height when open: (lines - 1) * 16 + 24
  int lineCount = 0;       // lines of the opened description at the last layout
  bool animating = false;  // the animation owns visibleHeight; layout leaves it
  bool highlighted = false;
  int highlightLine = -1;  // 0 the title line, 1.. description lines, -1 none
};

namespace element_view {
constexpr int kSlots = 70;
constexpr int kClosedHeight = 17;  // a closed row, and one scroll step
constexpr int kHeaderHeight = 18;
constexpr int kLineHeight = 16;
constexpr int kRowX = 20;                 // rows start 20 pixels in and end 20 before the right edge
constexpr int kRowTopGap = 10;            // slot 0 lies 10 pixels below the scroll offset
constexpr int kEmptySlotPosition = 5000;  // outside every hit test
constexpr int kScrollRange = 1000;        // the scroll bar works in per-mille of the count
constexpr int kAnimationLimit = 2000;     // rows taller than this open or close at once

// Height of an opened row of `lines` description lines.
constexpr int OpenHeight(int lines) { return (lines - 1) * kLineHeight + 24; }

// Scroll-bar arithmetic (64-bit, so lists past 2^31 elements scroll right).
int ScrollBarPosition(int64_t first, int64_t count);
int ScrollBarPage(int64_t rows, int64_t count);
// The first element a thumb position asks for: position x count / 1000, at
// most count - 2.
int64_t ThumbTarget(int position, int64_t count);

// The next height of an animated row: (full + 150) / 25 pixels per tick,
// straight to the end for rows taller than 2000 pixels; a closing row stops
// at 17.
int AnimationStep(bool opening, int visibleHeight, int fullHeight);
}  // namespace element_view

// The scroll bar's and keyboard's commands (Home is kTop, End is kBottom).
enum class ScrollCommand { kLineUp, kLineDown, kPageUp, kPageDown, kTop, kBottom, kThumb };

class ElementViewGeometry {
 public:
  explicit ElementViewGeometry(ElementSource* source = nullptr);
  virtual ~ElementViewGeometry() = default;

  // The elements shown; null shows nothing.
  void SetSource(ElementSource* source) { source_ = source; }
  ElementSource* Source() const { return source_; }
  void SetViewSize(int width, int height);
  int ViewWidth() const { return viewWidth_; }
  int ViewHeight() const { return viewHeight_; }

  // Places the rows as a paint does: from slot 0 at the scroll offset down
  // to the first row that would start within 30 pixels of the bottom. Hit
  // tests and page steps use the places of the last layout.
  void Layout();
  // Lays out and shows the result; the widget draws as well.
  virtual void Paint() { Layout(); }

  // Empties every slot and scrolls to the top (a new file).
  void Reset();
  // Assigns the visible elements from `first` on to the slots.
  void FillRows(int64_t first);
  void SetRowElement(int slot, int64_t index);

  void ScrollTo(int64_t first, bool repaint);
  void LineDown(bool repaint);
  void LineUp(bool repaint);
  void PageDown(bool repaint);
  void PageUp(bool repaint);
  void ScrollToEnd(bool repaint);

  // The main dialog's scroll handler for the scroll bar, keys and wheel:
  // runs the command, clears the highlights and answers the new scroll-bar
  // position; nothing (and no answer) while an animation runs or the list is
  // empty. kThumb takes the thumb position 0..1000.
  std::optional<int> Scroll(ScrollCommand command, int thumbPosition = 0);
  // One wheel message: one line down for a delta of 0 or less, else up.
  std::optional<int> Wheel(int delta);

  int64_t NextVisible(int64_t i) const;
  int64_t PrevVisible(int64_t i) const;

  // Element / slot of the laid-out row whose header holds the point; -1 when
  // none. HitElement also refuses points above or below the view.
  int64_t HitElement(int x, int y) const;
  int HitSlot(int x, int y) const;
  // Over the header of a row that opens (more than one description line).
  bool IsOverOpenableHeader(int x, int y) const;
  // Highlights the description line under the point (none on the title strip).
  void ClickLine(int x, int y);

  // The slot (1 or later: slot 0 never counts) showing `index` with its top,
  // or with its opened description when withOpenHeight, above the bottom.
  int FindVisibleSlot(int64_t index, bool withOpenHeight) const;
  void SetRowHighlight(int slot, int line);
  void ClearHighlights();
  // Shows `index` and highlights its `line`: a row already shown below slot 0
  // is only highlighted; otherwise the view scrolls to `scrollTo` (default:
  // index itself) and highlights the row of index, slot 0 when none shows it.
  void GoToElement(int64_t index, int line, bool withOpenHeight = false, int64_t scrollTo = -1);

  // Slot accessors for the animation: -1 / nothing outside slots 0..69.
  int GetRowVisibleHeight(int slot) const;
  void SetRowVisibleHeight(int slot, int height);
  int GetRowFullHeight(int slot) const;
  void SetRowAnimating(int slot, bool animating);

  bool IsElementOpen(int64_t n) const;
  void OpenElement(int64_t n);
  void CloseElement(int64_t n);
  void OpenAll();
  void CloseAll();

  // A left click: on an openable header it starts the open (closed element)
  // or close animation and answers true, the caller then ticks it; elsewhere
  // it highlights the line under the point. Ignored while an animation runs.
  bool LeftClick(int x, int y);
  // One step of the running animation, ending with a paint; false once the
  // animation has ended (or none runs).
  bool AnimationTick();
  bool IsAnimating() const { return animating_; }

  // Element index of slot 0, the "current first index" of the main dialog.
  int64_t FirstIndex() const { return rows_[0].index; }
  int PaintedRows() const { return paintedRows_; }
  int ScrollOffset() const { return scrollOffset_; }
  int LastRowBottom() const { return lastRowBottom_; }
  int FirstRowTop() const { return firstRowTop_; }
  const CElementRow& Row(int slot) const { return rows_[static_cast<size_t>(slot)]; }

 private:
  static bool IsSlot(int slot) { return slot >= 0 && slot < element_view::kSlots; }
  CElementRow* RowAt(int slot) { return IsSlot(slot) ? &rows_[static_cast<size_t>(slot)] : nullptr; }
  const CElementRow* RowAt(int slot) const { return IsSlot(slot) ? &rows_[static_cast<size_t>(slot)] : nullptr; }
  int64_t Count() const { return source_ ? source_->Count() : 0; }
  void EmptySlot(CElementRow& row);
  void MeasureRow(CElementRow& row, int x, int y, int width);
  bool HeaderContains(const CElementRow& row, int x, int y) const;
  // Walks up from `cand` (exclusive) adding row heights until they no longer
  // fit into the view: the element reached, or -1 when the list runs out.
  int64_t WalkUpOneView(int64_t cand) const;

  ElementSource* source_;
  std::array<CElementRow, element_view::kSlots> rows_{};
  int viewWidth_ = 0;
  int viewHeight_ = 0;
  int paintedRows_ = 0;
  int64_t lastPaintedIndex_ = -1;
  int scrollOffset_ = 0;
  int lastRowBottom_ = 0;
  int firstRowTop_ = 0;
  // The running animation: its direction and the click point that names the row.
  bool animating_ = false;
  bool opening_ = false;
  int clickX_ = 0;
  int clickY_ = 0;
};
