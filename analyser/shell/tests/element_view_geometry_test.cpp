/*
 * Checks how a scrolling list of elements is laid out in rows, hit by the mouse, scrolled and
 * opened, using plain numbers and no window. An ElementViewGeometry asks an ElementSource for
 * counts, visibility and open state and fills a fixed set of slots, each showing one element. Slot
 * numbers and element indexes are therefore different things, and most checks are about keeping
 * them apart. The tests fill the source, let a scroll call or Paint lay out the rows, and then
 * read the slots. A click only starts an opening or closing; repeated ticks carry it on until one
 * returns false. The last part swaps the store for a computed source with indexes beyond 32 bits.
 */
#include "analyser/shell/element_view_geometry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "analyser/shell/element_source.h"
#include "analyser/shell/tests/test_elements.h"

namespace {

using namespace element_view;
using shell_test::AppendElements;
using shell_test::AppendMany;

// An 800 x 600 view over a store of test elements. Closed rows are 17 pixels
// apart from y = 10; a row is laid out while its start lies more than 30
// pixels above the bottom, so 34 closed rows (0..33) fill the view.
class ElementViewGeometryTest : public testing::Test {
 protected:
  void SetUp() override { view.SetViewSize(800, 600); }

  // Top of the laid-out row showing `index`, or nothing.
  std::optional<int> TopOf(int64_t index) const {
    // Looks only at painted slots, so an element outside the laid-out rows gives nullopt. Callers
    // that dereference the result rely on the element being laid out.
    for (int slot = 0; slot < view.PaintedRows(); ++slot)
      if (view.Row(slot).index == index) return view.Row(slot).top;
    return std::nullopt;
  }
  // Needs at least one painted row; with none it would ask for slot -1.
  int64_t LastPaintedIndex() const { return view.Row(view.PaintedRows() - 1).index; }

  // The order of these three members matters: source is built from store and view from the address
  // of source, and members are constructed in the order of declaration.
  CElementStore store;
  StoreElementSource source{store};
  ElementViewGeometry view{&source};
};

TEST_F(ElementViewGeometryTest, LaysClosedRowsOutSeventeenPixelsApartAndStopsThirtyAboveTheBottom) {
  AppendMany(store, 100, 3);
  view.ScrollTo(0, true);
  EXPECT_EQ(view.PaintedRows(), 34);
  // The width is the view's 800 less 20 on each side. fullHeight already holds the open height
  // while the row is closed, so an animation knows its goal before it starts.
  const CElementRow& first = view.Row(0);
  EXPECT_EQ(first.left, 20);
  EXPECT_EQ(first.top, 10);
  EXPECT_EQ(first.width, 760);
  EXPECT_EQ(first.visibleHeight, 17);
  EXPECT_EQ(first.fullHeight, 56) << "three lines open: 16 x 3 + 8";
  EXPECT_EQ(view.Row(33).top, 10 + 33 * 17);
  EXPECT_EQ(view.LastRowBottom(), 10 + 34 * 17);
  EXPECT_EQ(view.FirstRowTop(), 10);
}

// The tops add up the heights above: 10 + 56 = 66, then 66 + 17 = 83. Five open lines take 16 x 5
// + 8 = 88. By the same formula one line would take 24, yet its row stays at 17.
TEST_F(ElementViewGeometryTest, OpenRowsTakeSixteenPixelsALineAndOneLineRowsStaySeventeen) {
  AppendElements(store, {3, 1, 5, 5});
  view.OpenElement(0);
  view.OpenElement(1);
  view.OpenElement(3);
  view.ScrollTo(0, true);
  EXPECT_EQ(view.Row(0).visibleHeight, 56);
  EXPECT_EQ(view.Row(1).top, 66);
  EXPECT_EQ(view.Row(1).visibleHeight, 17) << "a one-line description never opens";
  EXPECT_EQ(view.Row(2).top, 83);
  EXPECT_EQ(view.Row(2).visibleHeight, 17) << "closed";
  EXPECT_EQ(view.Row(3).visibleHeight, 88);

  view.CloseAll();
  view.ScrollTo(view.FirstIndex(), true);
  for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(view.Row(slot).visibleHeight, 17) << slot;
  view.OpenAll();
  view.ScrollTo(view.FirstIndex(), true);
  EXPECT_EQ(view.Row(2).visibleHeight, 88);
  // Being open is a state of the element and is kept even where it has no effect on the height:
  // element 1 has one line and its row stays at 17.
  EXPECT_TRUE(view.IsElementOpen(1));
}

// A header is 18 pixels high but rows are 17 apart. Because the borders themselves do not count,
// row 0 owns y = 11 to 27 and row 1 begins at 28, so no point belongs to two headers.
TEST_F(ElementViewGeometryTest, HeadersHoldOnlyPointsStrictlyInsideTheirFirstEighteenPixels) {
  AppendMany(store, 100, 3);
  view.ScrollTo(0, true);
  // Row 0: left 20, top 10, width 760.
  EXPECT_EQ(view.HitElement(21, 11), 0);
  EXPECT_EQ(view.HitElement(779, 27), 0);
  EXPECT_EQ(view.HitElement(20, 11), -1);
  EXPECT_EQ(view.HitElement(780, 11), -1);
  EXPECT_EQ(view.HitElement(21, 10), -1);
  EXPECT_EQ(view.HitElement(21, 28), 1) << "the next row's header starts at 27";
  EXPECT_EQ(view.HitSlot(400, 10 + 5 * 17 + 5), 5);
  EXPECT_EQ(view.HitElement(400, 10 + 5 * 17 + 5), 5);
  EXPECT_EQ(view.HitElement(400, 595), -1) << "below the last laid-out row";
}

TEST_F(ElementViewGeometryTest, OnlyHitSlotSeesAHeaderPartlyAboveTheView) {
  AppendMany(store, 100, 3);
  view.ScrollTo(0, true);
  view.LineDown(true);
  ASSERT_EQ(view.Row(0).top, -7);
  // The header now runs from -7 to 11. HitSlot accepts y = -2 inside it, while HitElement and
  // IsOverOpenableHeader also demand a point inside the view.
  EXPECT_EQ(view.HitSlot(400, -2), 0);
  EXPECT_EQ(view.HitElement(400, -2), -1);
  EXPECT_FALSE(view.IsOverOpenableHeader(400, -2));
  EXPECT_EQ(view.HitElement(400, 2), 0);
}

// Runs everything twice, first with a null source and then with a store that has no elements, so
// both must be handled alike: -1 for an index, false for an action.
TEST_F(ElementViewGeometryTest, WithoutElementsNothingIsLaidOutAndEveryOperationIsHarmless) {
  for (ElementSource* src : {static_cast<ElementSource*>(nullptr), static_cast<ElementSource*>(&source)}) {
    SCOPED_TRACE(src ? "empty store" : "no store");
    view.SetSource(src);
    view.ScrollTo(0, true);
    view.LineDown(true);
    view.LineUp(true);
    view.PageDown(true);
    view.PageUp(true);
    view.ScrollToEnd(true);
    view.OpenAll();
    view.CloseAll();
    view.ClickLine(100, 40);
    EXPECT_FALSE(view.LeftClick(100, 15));
    EXPECT_FALSE(view.AnimationTick());
    EXPECT_EQ(view.PaintedRows(), 0);
    EXPECT_EQ(view.HitElement(100, 15), -1);
    EXPECT_EQ(view.HitSlot(100, 15), -1);
    EXPECT_FALSE(view.IsOverOpenableHeader(100, 15));
    EXPECT_EQ(view.NextVisible(0), -1);
    EXPECT_EQ(view.PrevVisible(0), -1);
    EXPECT_FALSE(view.Scroll(ScrollCommand::kPageDown));
    EXPECT_FALSE(view.Wheel(-120));
  }
}

TEST_F(ElementViewGeometryTest, OnlyHeadersOfMultiLineElementsOpen) {
  AppendElements(store, {3, 1});
  view.ScrollTo(0, true);
  EXPECT_TRUE(view.IsOverOpenableHeader(400, 15)) << "closed, but three lines when open";
  EXPECT_FALSE(view.IsOverOpenableHeader(400, 32)) << "one line";
  view.OpenElement(0);
  // Lays the rows out again, so that row 0 covers 10 to 66 and y = 40 falls into its description
  // instead of the next row.
  view.Paint();
  EXPECT_FALSE(view.IsOverOpenableHeader(400, 40)) << "inside the description, not the header";
  EXPECT_TRUE(view.IsOverOpenableHeader(400, 15));
  // The view is now only 12 pixels high, so y = 15 is past its bottom edge even though the header
  // of row 0 begins at 10.
  view.SetViewSize(800, 12);
  EXPECT_FALSE(view.IsOverOpenableHeader(400, 15)) << "below the view";
}

TEST_F(ElementViewGeometryTest, ClickLineHighlightsDescriptionLinesButNotTheTitleStrip) {
  AppendElements(store, {3, 3});
  view.OpenElement(0);
  view.ScrollTo(0, true);  // row 0: top 10, 56 high; line i drawn at 15 + 16 i
  view.ClickLine(400, 15);
  EXPECT_FALSE(view.Row(0).highlighted);
  view.ClickLine(400, 10 + 18);
  EXPECT_TRUE(view.Row(0).highlighted);
  EXPECT_EQ(view.Row(0).highlightLine, 1);
  view.ClickLine(400, 10 + 5 + 32);
  EXPECT_EQ(view.Row(0).highlightLine, 2);
  // y = 71 lies in row 1, which starts at 66. The click highlights nothing there but still removes
  // the highlight from row 0.
  view.ClickLine(400, 10 + 56 + 5);  // the closed row below has no description
  EXPECT_FALSE(view.Row(0).highlighted);
  EXPECT_FALSE(view.Row(1).highlighted);
}

TEST_F(ElementViewGeometryTest, HiddenElementsNeverTakeASlot) {
  AppendMany(store, 10, 2);
  for (int64_t hidden : {1, 2, 5}) store.SetVisible(hidden, false);
  view.ScrollTo(0, true);
  const int64_t shown[] = {0, 3, 4, 6, 7, 8, 9};
  for (int slot = 0; slot < 7; ++slot) EXPECT_EQ(view.Row(slot).index, shown[slot]) << slot;
  // Three of the ten elements are hidden, so slot 7 is the first unused one. Unused slots are
  // marked by index -1 and a fixed position.
  EXPECT_EQ(view.Row(7).index, -1);
  EXPECT_EQ(view.Row(7).top, kEmptySlotPosition);
  EXPECT_EQ(view.PaintedRows(), 7);

  for (int64_t i = 0; i < 10; ++i) store.SetVisible(i, false);
  view.ScrollTo(0, true);
  for (int slot = 0; slot < kSlots; ++slot) ASSERT_EQ(view.Row(slot).index, -1) << slot;
  EXPECT_EQ(view.PaintedRows(), 0);
}

TEST_F(ElementViewGeometryTest, ScrollToStopsTwoElementsPastWhereTheEndNoLongerFits) {
  AppendMany(store, 100, 3);
  view.ScrollTo(1000, true);
  // From the end up, 35 closed rows (595 + 10 pixels) no longer fit: 65.
  EXPECT_EQ(view.FirstIndex(), 67);
  EXPECT_EQ(view.ScrollOffset(), 0);
  view.ScrollTo(50, true);
  EXPECT_EQ(view.FirstIndex(), 50);

  // An open last element counts 16 x lines + 8.
  store.Clear();
  AppendMany(store, 99, 3);
  AppendElements(store, {20});
  view.OpenElement(99);
  view.ScrollTo(1000, true);
  // The open element takes 16 x 20 + 8 = 328 pixels. With 16 closed rows above it the sum is 10 +
  // 328 + 272 = 610, more than 600, so counting stops at 99 - 16 = 83.
  EXPECT_EQ(view.FirstIndex(), 83 + 2);
}

TEST_F(ElementViewGeometryTest, LineDownAtTheEndOfTheListChangesNothing) {
  AppendMany(store, 10, 3);
  view.ScrollTo(0, true);
  // Ten closed rows end at 10 + 170 = 180, so the whole list is in view and there is nothing for
  // LineDown to bring in.
  ASSERT_LT(view.LastRowBottom(), 600 - 40);
  view.LineDown(true);
  EXPECT_EQ(view.ScrollOffset(), 0);
  EXPECT_EQ(view.FirstIndex(), 0);
}

TEST_F(ElementViewGeometryTest, LineDownMovesSeventeenPixelsAndHandsSlotZeroOnOnceItHasLeft) {
  AppendMany(store, 100, 3);
  view.ScrollTo(0, true);
  for (int expectedTop : {10, -7, -24}) {
    view.LineDown(true);
    EXPECT_EQ(TopOf(1), expectedTop);
  }
  EXPECT_EQ(view.FirstIndex(), 1) << "element 0 left the view on the third step";
  // The offset belongs to the element now in slot 0: 10 - 34 = -24 is the top of element 1.
  // Handing the slot on must adjust it, or the rows would jump.
  EXPECT_EQ(view.ScrollOffset(), -34);
  view.LineDown(true);
  EXPECT_EQ(TopOf(2), -24);
}

TEST_F(ElementViewGeometryTest, LineUpBringsInTheElementAboveAndStaysAtTheTop) {
  AppendMany(store, 100, 3);
  view.ScrollTo(0, true);
  view.LineUp(true);
  EXPECT_EQ(view.ScrollOffset(), 0) << "nothing above the first element";
  EXPECT_EQ(view.Row(0).top, 10);

  view.ScrollTo(5, true);
  view.LineUp(true);
  EXPECT_EQ(view.FirstIndex(), 4) << "a closed element comes in whole";
  EXPECT_EQ(TopOf(5), 27);

  view.OpenElement(4);
  view.ScrollTo(5, true);
  view.LineUp(true);
  EXPECT_EQ(view.FirstIndex(), 4);
  // The offset is 9 - 48 = -39, which puts the top of element 4 at 10 - 39 = -29. With its height
  // of 56 it ends at 27, exactly where element 5 begins.
  EXPECT_EQ(view.ScrollOffset(), 9 - 16 * 3) << "an open element shows its last 17 pixels";
  EXPECT_EQ(TopOf(5), 27);
}

// Elements 0 to 33 fill the first view, so the next page starts at 34. Going back also covers 34
// closed rows, which is why 34 returns to 0 and 60 goes to 26.
TEST_F(ElementViewGeometryTest, PageDownStartsAfterTheLastRowAndPageUpGoesBackOneView) {
  AppendMany(store, 100, 3);
  view.ScrollTo(0, true);
  view.PageDown(true);
  EXPECT_EQ(view.FirstIndex(), 34);
  view.PageUp(true);
  EXPECT_EQ(view.FirstIndex(), 0);
  view.ScrollTo(60, true);
  view.PageUp(true);
  EXPECT_EQ(view.FirstIndex(), 60 - 34);
}

TEST_F(ElementViewGeometryTest, ScrollToEndShowsTheLastElementWhole) {
  AppendMany(store, 100, 3);
  view.ScrollTo(0, true);
  view.ScrollToEnd(true);
  EXPECT_EQ(LastPaintedIndex(), 99);
  EXPECT_LE(*TopOf(99) + 17, 600);
  // PageDown into the end does the same.
  view.ScrollTo(50, true);
  // The rows from 50 reach to 83. A page starting at 84 would hold only 16 elements, so the view
  // shows the end of the list instead.
  view.PageDown(true);
  EXPECT_EQ(LastPaintedIndex(), 99);
  EXPECT_LE(*TopOf(99) + 17, 600);
}

TEST_F(ElementViewGeometryTest, GoingToAnElementNeverCountsSlotZeroAsShown) {
  AppendMany(store, 100, 3);
  view.ScrollTo(10, true);
  // Element 10 is fully shown in slot 0 and still reported as -1. GoToElement therefore scrolls to
  // it, which changes nothing here because it is already the first element.
  EXPECT_EQ(view.FindVisibleSlot(10, false), -1);
  EXPECT_EQ(view.FindVisibleSlot(12, false), 2);

  view.GoToElement(12, 0);
  EXPECT_EQ(view.FirstIndex(), 10) << "already shown: no scroll";
  EXPECT_TRUE(view.Row(2).highlighted);

  view.GoToElement(10, 1);
  EXPECT_EQ(view.FirstIndex(), 10);
  EXPECT_EQ(view.ScrollOffset(), 0);
  EXPECT_EQ(view.Row(0).highlightLine, 1);
  EXPECT_FALSE(view.Row(2).highlighted);

  view.GoToElement(50, 2);
  EXPECT_EQ(view.FirstIndex(), 50);
  EXPECT_EQ(view.Row(0).highlightLine, 2);
}

// Scrolling to 98 stops at 67, so element 98 lands in slot 98 - 67 = 31 and not in slot 0. The
// highlight has to be placed by looking the element up after the scroll.
TEST_F(ElementViewGeometryTest, GoingToAnElementNearTheEndHighlightsItsOwnRow) {
  AppendMany(store, 100, 3);
  view.ScrollTo(0, true);
  view.GoToElement(98, 0);
  EXPECT_EQ(view.FirstIndex(), 67) << "the list does not scroll past its end";
  int slot = view.FindVisibleSlot(98, false);
  ASSERT_GT(slot, 0);
  EXPECT_TRUE(view.Row(slot).highlighted);
  EXPECT_FALSE(view.Row(0).highlighted);
}

TEST_F(ElementViewGeometryTest, FindVisibleSlotWithOpenHeightWantsTheWholeDescriptionInView) {
  AppendMany(store, 100, 3);
  view.ScrollTo(0, true);  // element 33 at top 571: 571 + 48 runs past 600
  EXPECT_EQ(view.FindVisibleSlot(33, false), 33);
  EXPECT_EQ(view.FindVisibleSlot(33, true), -1);
  // Element 30 starts at 10 + 30 x 17 = 520, and 520 + 48 = 568 still fits into 600.
  EXPECT_EQ(view.FindVisibleSlot(30, true), 30);
}

TEST_F(ElementViewGeometryTest, SlotAccessorsIgnoreSlotsOutsideTheSeventy) {
  AppendMany(store, 5, 3);
  view.ScrollTo(0, true);
  // kSlots is one past the last valid slot, so the two values test both ends. The setters must do
  // nothing, which the unchanged height of row 0 confirms for that row.
  for (int bad : {-1, kSlots}) {
    EXPECT_EQ(view.GetRowVisibleHeight(bad), -1);
    EXPECT_EQ(view.GetRowFullHeight(bad), -1);
    view.SetRowVisibleHeight(bad, 40);
    view.SetRowAnimating(bad, true);
    view.SetRowHighlight(bad, 1);
    view.SetRowElement(bad, 2);
  }
  EXPECT_EQ(view.GetRowFullHeight(0), 56);
}

TEST_F(ElementViewGeometryTest, ResetEmptiesEverySlot) {
  AppendMany(store, 5, 3);
  view.ScrollTo(0, true);
  view.Reset();
  // The store still has five elements, but after Reset there is no first element to start from, so
  // Paint lays out nothing.
  view.Paint();
  EXPECT_EQ(view.PaintedRows(), 0);
  EXPECT_EQ(view.FirstIndex(), -1);
  EXPECT_EQ(view.HitElement(400, 15), -1);
}

struct StepCase {
  const char* name;
  bool opening;
  int visible, full, expected;
};

class AnimationStepTest : public testing::TestWithParam<StepCase> {};

// The division drops the remainder: for 56 the step is 206 / 25 = 8, so 17 opens to 25 and 56
// closes to 48. The result is held between 17 and the full height: 50 + 8 stops at 56 and 20 - 8
// at 17. A row of 2008 pixels skips the steps and goes straight to its end.
TEST_P(AnimationStepTest, MovesByFullPlus150Over25) {
  const StepCase& c = GetParam();
  EXPECT_EQ(AnimationStep(c.opening, c.visible, c.full), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, AnimationStepTest,
                         testing::Values(StepCase{"OpenFromClosed", true, 17, 56, 25},
                                         StepCase{"OpenStopsAtFull", true, 50, 56, 56},
                                         StepCase{"OpenTallRowAtOnce", true, 17, 2008, 2008},
                                         StepCase{"Close", false, 56, 56, 48},
                                         StepCase{"CloseStopsAtSeventeen", false, 20, 56, 17},
                                         StepCase{"CloseTallRowAtOnce", false, 2008, 2008, 17}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ElementViewGeometryTest, ClickOnAClosedHeaderOpensItStepByStepThenAgainClosesIt) {
  AppendElements(store, {20, 3, 3});
  view.ScrollTo(0, true);
  ASSERT_TRUE(view.LeftClick(400, 15));
  EXPECT_TRUE(view.IsAnimating());
  EXPECT_FALSE(view.LeftClick(400, 15)) << "one animation at a time";
  EXPECT_FALSE(view.Scroll(ScrollCommand::kLineDown)) << "no scrolling while animating";

  int ticks = 0, last = 17;
  // The row grows from 17 in steps of 19 and is at 321 after 16 ticks. The seventeenth would pass
  // 328, so it stops there and returns false, which is why that tick is not counted.
  while (view.AnimationTick()) {
    ++ticks;
    EXPECT_TRUE(view.Row(0).animating);
    EXPECT_EQ(view.Row(0).visibleHeight, last + 19) << "step (328 + 150) / 25";
    EXPECT_EQ(TopOf(1), 10 + view.Row(0).visibleHeight) << "rows below follow";
    last = view.Row(0).visibleHeight;
  }
  EXPECT_EQ(ticks, 16);
  EXPECT_TRUE(store.IsOpen(0));
  EXPECT_EQ(view.Row(0).visibleHeight, 328);
  EXPECT_FALSE(view.Row(0).animating);
  EXPECT_FALSE(view.IsAnimating());

  // Closing runs the same way down from 328 to 17. The element stays open in the store until the
  // last tick, so the store and the row height disagree while the animation runs.
  ASSERT_TRUE(view.LeftClick(400, 15));
  while (view.AnimationTick()) EXPECT_TRUE(store.IsOpen(0)) << "closes only at the end";
  EXPECT_FALSE(store.IsOpen(0));
  EXPECT_EQ(view.Row(0).visibleHeight, 17);
  EXPECT_EQ(TopOf(1), 27);
}

// 200 lines take 16 x 200 + 8 = 3208 pixels. The first tick already returns false, so a caller
// that loops on AnimationTick must read the row after the loop as well.
TEST_F(ElementViewGeometryTest, AnElementTallerThan2000PixelsOpensAndClosesInOneTick) {
  AppendElements(store, {200, 3});
  view.ScrollTo(0, true);
  ASSERT_TRUE(view.LeftClick(400, 15));
  EXPECT_FALSE(view.AnimationTick());
  EXPECT_EQ(view.Row(0).visibleHeight, OpenHeight(200));
  ASSERT_TRUE(view.LeftClick(400, 15));
  EXPECT_FALSE(view.AnimationTick());
  EXPECT_FALSE(store.IsOpen(0));
}

TEST_F(ElementViewGeometryTest, ClickOnAOneLineHeaderStartsNoAnimation) {
  AppendElements(store, {1, 3});
  view.ScrollTo(0, true);
  EXPECT_FALSE(view.LeftClick(400, 15));
  EXPECT_FALSE(view.IsAnimating());
}

TEST_F(ElementViewGeometryTest, ScrollCommandsAnswerTheScrollBarPositionAndClearHighlights) {
  AppendMany(store, 100, 3);
  view.ScrollTo(0, true);
  view.SetRowHighlight(3, 1);
  // The position is the first index in per mille of count + 1: 34 x 1000 / 101 = 336.
  EXPECT_EQ(view.Scroll(ScrollCommand::kPageDown), 34 * 1000 / 101);
  EXPECT_FALSE(view.Row(3).highlighted);
  EXPECT_EQ(view.Scroll(ScrollCommand::kTop), 0);
  EXPECT_EQ(view.FirstIndex(), 0);
  // The thumb at 1000 asks for count - 2; ScrollTo keeps the end in view.
  EXPECT_EQ(view.Scroll(ScrollCommand::kThumb, 1000), 1000);
  EXPECT_EQ(view.FirstIndex(), 67);
  EXPECT_EQ(view.Scroll(ScrollCommand::kThumb, 300), 300);
  EXPECT_EQ(view.FirstIndex(), 30);
  EXPECT_EQ(view.Scroll(ScrollCommand::kBottom), 1000);
  EXPECT_EQ(LastPaintedIndex(), 99);
  view.Scroll(ScrollCommand::kTop);
  view.Wheel(-120);
  EXPECT_EQ(view.ScrollOffset(), -17) << "wheel towards the user: one line down";
  view.Wheel(120);
  EXPECT_EQ(view.ScrollOffset(), 0);
}

// The products need 64 bits: 2,500,000,000 x 1000 is far beyond 32. A page of 34 in three billion
// rounds to 0 and is raised to 1, and a thumb at the end is held at count - 2.
TEST(ScrollBarArithmetic, WorksInPerMilleOf64BitCounts) {
  EXPECT_EQ(ScrollBarPosition(50, 99), 500);
  EXPECT_EQ(ScrollBarPosition(-1, 99), 0) << "no first element (all hidden)";
  EXPECT_EQ(ScrollBarPosition(2'500'000'000, 3'000'000'000), 833);
  EXPECT_EQ(ScrollBarPage(34, 100), 336);
  EXPECT_EQ(ScrollBarPage(0, 100), 1) << "at least 1";
  EXPECT_EQ(ScrollBarPage(34, 3'000'000'000), 1);
  EXPECT_EQ(ThumbTarget(1000, 100), 98);
  EXPECT_EQ(ThumbTarget(500, 3'000'000'000), 1'500'000'000);
  EXPECT_EQ(ThumbTarget(1000, 3'000'000'000), 2'999'999'998);
}

// Three billion elements, every seventh hidden; element i has 1 + i % 4 lines.
class HugeSource : public ElementSource {
 public:
  static constexpr int64_t kCount = 3'000'000'000;
  // No two hidden elements are neighbours, so NextVisible and PrevVisible need at most one step
  // past a hidden one, despite the size of the list.
  static bool Visible(int64_t i) { return i % 7 != 3; }

  int64_t Count() const override { return kCount; }
  int64_t NextVisible(int64_t from) const override {
    if (from < 0 || from >= kCount) return -1;
    for (int64_t i = from; i < kCount; ++i)
      if (Visible(i)) return i;
    return -1;
  }
  int64_t PrevVisible(int64_t from) const override {
    if (from < 0 || from >= kCount) return -1;
    for (int64_t i = from; i >= 0; --i)
      if (Visible(i)) return i;
    return -1;
  }
  // Only the indexes that were opened are stored; everything else about an element is worked out
  // from its index.
  bool IsOpen(int64_t index) const override { return open.count(index) != 0; }
  void SetOpen(int64_t index, bool isOpen) override {
    if (index < 0 || index >= kCount) return;
    if (isOpen)
      open.insert(index);
    else
      open.erase(index);
  }
  void SetAllOpen(bool) override {}
  int OpenLineCount(int64_t index) const override {
    return index < 0 || index >= kCount ? 0 : 1 + static_cast<int>(index % 4);
  }
  int32_t Kind(int64_t) const override { return kKindH264Slice; }
  void Describe(int64_t index, CTextBlock& block) const override {
    if (index < 0 || index >= kCount) return;
    block.AddLine(CTextLine(MakeOffsetRun(index * 188)));
  }

  std::set<int64_t> open;
};

TEST(ElementViewPast2To31, ScrollsHitsAndOpensElementsWith64BitIndexes) {
  HugeSource source;
  ElementViewGeometry view(&source);
  view.SetViewSize(800, 600);

  // The remainder by 7 is 2, so this element is visible and the next one, with remainder 3, is
  // hidden. The remainder by 4 is 1, which gives two lines, and a click needs more than one line
  // to start an animation.
  const int64_t far = 2'500'000'001;  // visible, two lines
  view.ScrollTo(far, true);
  EXPECT_EQ(view.FirstIndex(), far);
  EXPECT_EQ(view.HitElement(400, 15), far);
  EXPECT_EQ(view.Row(1).index, far + 2) << "far + 1 is hidden";

  ASSERT_TRUE(view.LeftClick(400, 15));
  while (view.AnimationTick()) {
  }
  EXPECT_TRUE(source.IsOpen(far));
  EXPECT_EQ(view.Row(0).visibleHeight, OpenHeight(2));

  // Paging across 2^31.
  view.ScrollTo((int64_t(1) << 31) - 5, true);
  view.PageDown(true);
  EXPECT_GT(view.FirstIndex(), int64_t(1) << 31);
  view.PageUp(true);
  EXPECT_LT(view.FirstIndex(), int64_t(1) << 31);

  EXPECT_EQ(view.Scroll(ScrollCommand::kBottom), 1000);
  EXPECT_EQ(view.Row(view.PaintedRows() - 1).index, HugeSource::kCount - 2) << "the last element is hidden";
  EXPECT_EQ(view.Scroll(ScrollCommand::kThumb, 500), 500);
  // 1,500,000,000 leaves remainder 2 by 7 and is visible, so the first element is exactly the
  // thumb's target.
  EXPECT_EQ(view.FirstIndex(), 1'500'000'000);
}

}  // namespace
