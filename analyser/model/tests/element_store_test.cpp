/*
 * Exercises the element store with a small element that has a title and, when open, one detail
 * line. Units are appended in the order a parse would report them, and the tests check where they
 * land, since a unit positioned before the previous one is moved back among its neighbours.
 * Further tests cover opening, visibility, marks, clearing and invalid indexes. The last one lets
 * a thread append while another describes and opens elements near the end of the list, where late
 * units are inserted.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "analyser/model/element_store.h"
#include "analyser/model/text_format.h"

namespace {

// An element with a title and, while open, one detail line.
class TestElement : public CSyntaxElement {
 public:
  explicit TestElement(int64_t position) : CSyntaxElement(position) { SetKind(kKindTSPacket); }
  void Describe(CTextBlock& block) const override {
    CTextLine line(MakeOffsetRun(Position()));
    line.AddRun(CTextRun("Test", element_colour::kTransport, 0));
    block.AddLine(line);
    if (IsOpen()) block.AddLine("detail = 1", element_colour::kTransport, 7);
  }
};

void AppendAll(CElementStore& store, std::initializer_list<int64_t> positions) {
  for (int64_t p : positions) ASSERT_TRUE(store.Append(p, std::make_unique<TestElement>(p)));
}

std::vector<int64_t> Positions(const CElementStore& store) {
  std::vector<int64_t> out;
  for (int64_t i = 0; i < store.Count(); ++i) out.push_back(store.GetElement(i)->Position());
  return out;
}

constexpr int64_t kPat = CSyntaxElement::kNoPosition;

struct OrderCase {
  const char* name;
  std::vector<int64_t> appended;
  std::vector<int64_t> stored;
  // The position of the latest append, which need not be the largest in the store: after 100, 200,
  // 150 it is 150.
  int64_t lastPosition;
};

class StoreOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(StoreOrder, InsertsLateUnitsAfterTheLastEarlierElement) {
  CElementStore store;
  for (int64_t p : GetParam().appended) ASSERT_TRUE(store.Append(p, std::make_unique<TestElement>(p)));
  EXPECT_EQ(Positions(store), GetParam().stored);
  EXPECT_EQ(store.LastPosition(), GetParam().lastPosition);
  EXPECT_EQ(store.Count(), static_cast<int64_t>(GetParam().stored.size()));
}

// An append is compared with the one before it. In {100, 200, 150, 180}, 150 is below 200 and
// walks back to just after 100; 180 is above 150 and goes to the end, behind 200. A table without
// a position does not hold up the walk: 188 passes it and stops after 0.
INSTANTIATE_TEST_SUITE_P(
    Table, StoreOrder,
    testing::Values(OrderCase{"FirstGoesToTheEnd", {1000}, {1000}, 1000},
                    OrderCase{"LateUnitMovesBack", {100, 200, 150}, {100, 150, 200}, 150},
                    // Compared with the previous append, not the largest position.
                    OrderCase{"NextInOrderUnitGoesToTheEndAgain", {100, 200, 150, 180}, {100, 150, 200, 180}, 180},
                    OrderCase{"NoEarlierElementGoesToTheFront", {400, 500, 300}, {300, 400, 500}, 300},
                    OrderCase{"TablesWithoutPositionStayBetweenPackets", {0, kPat, 188, 376}, {0, 188, kPat, 376}, 376},
                    OrderCase{"EqualPositionsGoBeforeTheirPeersWhenWalked", {10, 20, 20, 15, 20}, {10, 15, 20, 20, 20}, 20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ElementStore, InvalidIndexesAnswerNothingAndChangeNothing) {
  CElementStore store;
  AppendAll(store, {0, 188});
  // The tested indexes are the one before the first, the one just past the last and the largest
  // possible, where adding one would overflow.
  for (int64_t bad : {int64_t(-1), int64_t(2), INT64_MAX}) {
    EXPECT_EQ(store.GetElement(bad), nullptr);
    EXPECT_EQ(store.GetKind(bad), 0);
    EXPECT_EQ(store.GetLineCount(bad), 0);
    EXPECT_FALSE(store.IsOpen(bad));
    EXPECT_FALSE(store.IsVisible(bad));
    EXPECT_FALSE(store.GetMark(bad));
    store.OpenElement(bad);
    store.CloseElement(bad);
    store.SetVisible(bad, false);
    CTextBlock block;
    store.Describe(bad, &block);
    EXPECT_EQ(block.LineCount(), 0u);
  }
  EXPECT_TRUE(store.IsVisible(0) && store.IsVisible(1));
  // SetVisible also marks the element it acts on, so a changed mark would show that one of the bad
  // calls had reached a real element.
  EXPECT_FALSE(store.GetMark(0) || store.GetMark(1));
}

TEST(ElementStore, OpenElementsDescribeTheirDetailLines) {
  CElementStore store;
  AppendAll(store, {188});
  EXPECT_EQ(store.GetLineCount(0), 1);
  // The open form has two lines, yet the element must still be closed afterwards, as the next
  // check confirms.
  EXPECT_EQ(store.GetOpenLineCount(0), 2);
  EXPECT_FALSE(store.IsOpen(0)) << "measuring the open form leaves the element closed";
  store.OpenElement(0);
  EXPECT_EQ(store.GetLineCount(0), 2);
  CTextBlock block;
  store.Describe(0, &block);
  EXPECT_EQ(TextBlockToString(block), "0x000000BC Test \ndetail = 1 \n");
  store.CloseElement(0);
  EXPECT_EQ(store.GetLineCount(0), 1);
}

TEST(ElementStore, DescribeOpenShowsTheDetailLinesAndKeepsTheElementClosed) {
  CElementStore store;
  AppendAll(store, {188});
  CTextBlock block;
  store.DescribeOpen(0, &block);
  EXPECT_EQ(TextBlockToString(block), "0x000000BC Test \ndetail = 1 \n");
  EXPECT_FALSE(store.IsOpen(0));
  // The block still holds the two lines of the first call, so a count of 2 shows that the invalid
  // index neither added lines nor cleared the block.
  store.DescribeOpen(1, &block);
  EXPECT_EQ(block.LineCount(), 2u) << "an invalid index adds nothing";
}

TEST(ElementStore, SetAllOpenOpensAndClosesEveryElement) {
  CElementStore store;
  AppendAll(store, {0, 1, 2});
  store.SetAllOpen(true);
  EXPECT_TRUE(store.IsOpen(0) && store.IsOpen(1) && store.IsOpen(2));
  store.SetAllOpen(false);
  EXPECT_FALSE(store.IsOpen(0) || store.IsOpen(1) || store.IsOpen(2));
}

TEST(ElementStore, NextAndPrevVisibleSkipHiddenRunsAndRefuseInvalidStarts) {
  CElementStore store;
  AppendAll(store, {0, 1, 2, 3, 4, 5});
  // Elements 0, 3 and 5 stay visible. Both searches begin with the start index itself, so
  // NextVisible(0) is 0, while NextVisible(1) passes the hidden 1 and 2 and gives 3.
  for (int64_t hidden : {1, 2, 4}) store.SetVisible(hidden, false);
  EXPECT_EQ(store.NextVisible(0), 0);
  EXPECT_EQ(store.NextVisible(1), 3);
  EXPECT_EQ(store.NextVisible(4), 5);
  EXPECT_EQ(store.PrevVisible(5), 5);
  EXPECT_EQ(store.PrevVisible(4), 3);
  EXPECT_EQ(store.PrevVisible(2), 0);
  for (int64_t bad : {int64_t(-1), int64_t(6), INT64_MAX}) {
    EXPECT_EQ(store.NextVisible(bad), -1);
    EXPECT_EQ(store.PrevVisible(bad), -1);
  }
  for (int64_t hidden : {0, 3, 5}) store.SetVisible(hidden, false);
  EXPECT_EQ(store.NextVisible(0), -1) << "every element hidden";
  EXPECT_EQ(store.PrevVisible(5), -1);
}

TEST(ElementStore, SetVisibleMarksAndSetAllMarksLeavesVisibility) {
  CElementStore store;
  AppendAll(store, {0, 1, 2});
  store.SetVisible(1, false);
  EXPECT_FALSE(store.IsVisible(1));
  EXPECT_TRUE(store.GetMark(1));
  EXPECT_FALSE(store.GetMark(0));
  // Marks and visibility are separate states: hiding an element marks it, but clearing the marks
  // does not show it again.
  store.SetAllMarks(false);
  EXPECT_FALSE(store.GetMark(1));
  EXPECT_FALSE(store.IsVisible(1));
}

TEST(ElementStore, ClearEmptiesEverything) {
  CElementStore store;
  AppendAll(store, {5, 10});
  store.Clear();
  EXPECT_EQ(store.Count(), 0);
  // The last position must be reset too, because the next append is compared with it; against a
  // leftover 10, the 3 below would count as late.
  EXPECT_EQ(store.LastPosition(), 0);
  EXPECT_EQ(store.GetElement(0), nullptr);
  AppendAll(store, {3});
  EXPECT_EQ(Positions(store), std::vector<int64_t>{3});
}

TEST(ElementStore, OneThreadAppendsWhileAnotherDescribes) {
  CElementStore store;
  constexpr int kElements = 20000;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < kElements; ++i) {
      // Every tenth unit arrives late, as headers found inside payloads do.
      int64_t pos = (i % 10 == 9) ? int64_t(i) * 188 - 1000 : int64_t(i) * 188;
      store.Append(pos, std::make_unique<TestElement>(pos));
    }
    done = true;
  });
  int64_t described = 0;
  // The loop goes on until the writer is done and at least three elements have been seen open, so
  // the test cannot end without having described any, even if the writer finishes first.
  while (!done || described < 3) {
    int64_t n = store.Count();
    for (int64_t i = n > 50 ? n - 50 : 0; i < n; ++i) {
      CTextBlock block;
      store.Describe(i, &block);
      store.OpenElement(i);
      // Successes are counted, not asserted: a late unit inserted between the two calls can shift
      // the elements, so that this index names another, closed one.
      described += store.GetLineCount(i) == 2;
      store.CloseElement(i);
    }
  }
  writer.join();
  // The count is read after the join, when no append can still be under way, and shows that none
  // was lost.
  ASSERT_EQ(store.Count(), kElements);
  for (int64_t i = 1; i < store.Count(); ++i)
    ASSERT_LE(store.GetElement(i - 1)->Position(), store.GetElement(i)->Position() + 1000) << i;
}

}  // namespace
