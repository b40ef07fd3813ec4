// The Find dialog: its controls, each search mode, the timer-driven text
// search with Stop, and the history of searched texts.

#include "analyser/shell/search_dlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <string>

#include "analyser/shell/tests/fake_prompter.h"
#include "analyser/shell/tests/test_elements.h"

namespace {

using shell_test::AppendLines;
using shell_test::FakePrompter;

// Drives a real CSearchDlg through its numbered child widgets, as a user would, and checks what it
// signals, what it asks the prompter to show and what it does to the store. Find() picks a mode,
// types a text and clicks Find Next. Number and offset searches are checked straight after that
// click, while text and excerption searches go on from the event loop, so the test waits for them
// to end or to reach a certain state. TakeResult() and TakeMessage() expect exactly one entry and
// clear what they read, so anything left unread would fail the next call.
constexpr int kWaitMs = 10000;

class SearchDlgTest : public testing::Test {
 protected:
  void SetUp() override {
    // Elements 0, 1, 2 at 0, 188, 376.
    AppendLines(store, {"a = 1"});
    AppendLines(store, {"pts = 1", "dts = 2", "PTS = 3"});
    AppendLines(store, {"pts = 4"});
    dlg.SetStore(&store);
    // A child widget counts as invisible until its window is shown, so the check that box 1032 is
    // hidden means something only after this call.
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  }

  template <class W>
  W* Control(int id) {
    // Both the widget type and the object name have to match: id_1 asked for as a QCheckBox gives
    // null, since that name belongs to a push button.
    W* widget = dlg.findChild<W*>(QStringLiteral("id_%1").arg(id));
    EXPECT_NE(widget, nullptr) << id;
    return widget;
  }
  void Find(int mode, const QString& text) {
    Control<QRadioButton>(mode)->click();
    Control<QComboBox>(1033)->setEditText(text);
    // click() does nothing on a disabled button, and this one is disabled while a text search
    // runs, so wait for the search to end before calling Find() again.
    Control<QPushButton>(1)->click();
  }
  // The one message shown since the last call.
  QString TakeMessage() {
    EXPECT_EQ(prompter.messages.size(), 1u);
    // EXPECT_EQ lets the test go on after a failure, so the empty list has to be caught before
    // back().
    if (prompter.messages.empty()) return QString();
    EXPECT_EQ(prompter.messages.back().second, "Search...");
    const QString text = prompter.messages.back().first;
    prompter.messages.clear();
    return text;
  }
  // The search result signalled since the last call.
  std::pair<qint64, int> TakeResult() {
    EXPECT_EQ(results.size(), 1);
    // A pair that differs from (-1, -1), which an excerption really reports, so a missing signal
    // cannot pass for that result.
    if (results.isEmpty()) return {-2, -2};
    const QList<QVariant> args = results.takeFirst();
    results.clear();
    return {args.at(0).toLongLong(), args.at(1).toInt()};
  }
  bool WaitUntilIdle() {
    // qWaitFor keeps the event loop running, which the search timer needs to make progress.
    return QTest::qWaitFor([&] { return !dlg.IsSearching(); }, kWaitMs);
  }

  // The dialog holds pointers to the store and the prompter. Members are destroyed in reverse
  // order, so both must stay declared before dlg.
  CElementStore store;
  FakePrompter prompter;
  CSearchDlg dlg{&prompter, nullptr};
  QSignalSpy results{&dlg, &CSearchDlg::searchResult};
};

using Result = std::pair<qint64, int>;

TEST_F(SearchDlgTest, StartsSearchingTextWithBlanksSkippedAndStopDisabled) {
  EXPECT_EQ(dlg.windowTitle(), "Find");
  EXPECT_TRUE(Control<QRadioButton>(1025)->isChecked());
  EXPECT_TRUE(Control<QCheckBox>(1027)->isChecked()) << "hex numbers once Offset is chosen";
  EXPECT_FALSE(Control<QCheckBox>(1027)->isEnabled());
  EXPECT_TRUE(Control<QCheckBox>(1031)->isChecked());
  EXPECT_FALSE(Control<QCheckBox>(1030)->isChecked());
  EXPECT_FALSE(Control<QCheckBox>(1032)->isVisible());
  EXPECT_TRUE(Control<QPushButton>(1)->isDefault());
  EXPECT_EQ(Control<QPushButton>(1)->text(), "&Find Next");
  EXPECT_FALSE(Control<QPushButton>(3)->isEnabled());
  EXPECT_EQ(Control<QRadioButton>(1026)->text(), "Text (excerption)");
}

// The flags say which boxes are enabled in the mode, not which are checked: 1030, 1031, 1029, 1028
// and 1027 in this order.
struct ModeCase {
  const char* name;
  int mode;
  bool matchCase, skipBlanks, hidden, up, hex;
};

class SearchModeTest : public SearchDlgTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(SearchModeTest, OffersTheOptionsOfTheMode) {
  const ModeCase& c = GetParam();
  Control<QRadioButton>(c.mode)->click();
  EXPECT_EQ(dlg.CurrentMode(), c.mode);
  EXPECT_EQ(Control<QCheckBox>(1030)->isEnabled(), c.matchCase);
  EXPECT_EQ(Control<QCheckBox>(1031)->isEnabled(), c.skipBlanks);
  EXPECT_EQ(Control<QCheckBox>(1029)->isEnabled(), c.hidden);
  EXPECT_EQ(Control<QCheckBox>(1028)->isEnabled(), c.up);
  EXPECT_EQ(Control<QCheckBox>(1027)->isEnabled(), c.hex);
  EXPECT_TRUE(Control<QCheckBox>(1031)->isChecked()) << "a disabled box keeps its value";
}

INSTANTIATE_TEST_SUITE_P(Modes, SearchModeTest,
                         testing::Values(ModeCase{"Number", 1023, false, false, true, false, false},
                                         ModeCase{"Offset", 1024, false, false, true, false, true},
                                         ModeCase{"Text", 1025, true, true, true, true, false},
                                         ModeCase{"Excerption", 1026, true, true, true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchDlgTest, NumberGoesToTheElementOfTheLeadingDigits) {
  Find(CSearchDlg::kModeNumber, "2abc");
  EXPECT_EQ(TakeResult(), Result(2, 0));
  EXPECT_TRUE(prompter.messages.empty());

  // Hiding the element does not stop the search from finding it: both searches below report it,
  // and only the one with box 1029 checked makes it visible again.
  store.SetVisible(1, false);
  Find(CSearchDlg::kModeNumber, "1");
  EXPECT_EQ(TakeResult(), Result(1, 0));
  EXPECT_FALSE(store.IsVisible(1)) << "a hidden element stays hidden unless hidden ones are searched";
  Control<QCheckBox>(1029)->setChecked(true);
  Find(CSearchDlg::kModeNumber, "1");
  EXPECT_EQ(TakeResult(), Result(1, 0));
  EXPECT_TRUE(store.IsVisible(1));
}

struct RefusedCase {
  const char* name;
  int mode;
  bool hex;
  const char* text;
  const char* message;
};

class RefusedSearchTest : public SearchDlgTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedSearchTest, SaysWhyAndReportsNothing) {
  const RefusedCase& c = GetParam();
  Control<QRadioButton>(c.mode)->click();
  Control<QCheckBox>(1027)->setChecked(c.hex);
  Find(c.mode, c.text);
  EXPECT_EQ(TakeMessage(), c.message);
  EXPECT_TRUE(results.isEmpty());
}

// A readable number that fits no element gives "Element not found!"; one that cannot be read or
// held gives "Request not valid!". Hex 179 is 377, one past the last element at 376. Hex
// 10000000000000000 is 2^64 and decimal 9223372036854775808 is 2^63, one more than a signed 64-bit
// value holds. An offset must be valid to its last character, unlike a number, where "2abc" passes
// as 2.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedSearchTest,
    testing::Values(RefusedCase{"NumberPastTheLastElement", 1023, false, "3", "Element not found!"},
                    RefusedCase{"NegativeNumber", 1023, false, "-1", "Element not found!"},
                    RefusedCase{"NumberOverflowing64Bits", 1023, false, "99999999999999999999", "Request not valid!"},
                    RefusedCase{"OffsetBeyondTheLastElement", 1024, true, "179", "Element not found!"},
                    RefusedCase{"OffsetWithANonHexCharacter", 1024, true, "0x1G", "Request not valid!"},
                    RefusedCase{"HexOffsetOverflowing", 1024, true, "10000000000000000", "Request not valid!"},
                    RefusedCase{"DecimalOffsetOverflowing", 1024, false, "9223372036854775808", "Request not valid!"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchDlgTest, OffsetFindsTheFirstElementAtOrAfterTheHexOrDecimalOffset) {
  Find(CSearchDlg::kModeOffset, "0x1F");
  EXPECT_EQ(TakeResult(), Result(1, 0)) << "0x1F is 31: the element at 188";
  // Hex BC is 188, an exact hit. Decimal 189 below lies one byte past it and so moves on to the
  // element at 376.
  Find(CSearchDlg::kModeOffset, "BC");
  EXPECT_EQ(TakeResult(), Result(1, 0));
  Control<QCheckBox>(1027)->setChecked(false);
  Find(CSearchDlg::kModeOffset, "189");
  EXPECT_EQ(TakeResult(), Result(2, 0));
  EXPECT_TRUE(Control<QPushButton>(1)->isEnabled());
}

TEST_F(SearchDlgTest, TextSearchRunsOnTheTimerAndFindsTheNextLineEachTime) {
  Find(CSearchDlg::kModeText, "PTS");
  EXPECT_TRUE(dlg.IsSearching());
  EXPECT_FALSE(Control<QPushButton>(1)->isEnabled());
  EXPECT_TRUE(Control<QPushButton>(3)->isEnabled());
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(TakeResult(), Result(1, 1));
  EXPECT_TRUE(store.IsOpen(1));
  EXPECT_TRUE(Control<QPushButton>(1)->isEnabled());
  EXPECT_FALSE(Control<QPushButton>(3)->isEnabled());

  dlg.FindNextText();  // F3
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(TakeResult(), Result(1, 3)) << "the next line of the same element";
  dlg.FindNextText();
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(TakeResult(), Result(2, 1));
  // No match is left after (2, 1), so the search ends with a message in place of a result and does
  // not wrap round to the top.
  dlg.FindNextText();
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(TakeMessage(), "Search complete!");
  EXPECT_TRUE(results.isEmpty());

  dlg.SetStartIndex(0);  // the list scrolled back to the top
  dlg.FindNextText();
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(TakeResult(), Result(1, 1));
}

TEST_F(SearchDlgTest, SearchUpStartsFromTheLastLine) {
  Control<QCheckBox>(1028)->setChecked(true);
  dlg.SetStartIndex(2);
  Find(CSearchDlg::kModeText, "pts");
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(TakeResult(), Result(2, 1));
  Control<QPushButton>(1)->click();
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(TakeResult(), Result(1, 3));
}

TEST_F(SearchDlgTest, StopEndsATextSearchBetweenSlicesWithoutAWordAndItsProgress) {
  // Enough elements that the search needs many timer slices, and none holds the word, so neither a
  // hit nor the end comes before Stop is clicked.
  for (int i = 0; i < 200000; ++i) AppendLines(store, {"x = 1"});
  Find(CSearchDlg::kModeText, "needle");
  // A few slices: the caption shows how far the search is.
  ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.windowTitle() != "Find"; }, kWaitMs));
  ASSERT_TRUE(dlg.IsSearching());
  EXPECT_TRUE(dlg.windowTitle().startsWith("Find ( ")) << dlg.windowTitle().toStdString();
  EXPECT_TRUE(dlg.windowTitle().endsWith(" % )")) << dlg.windowTitle().toStdString();
  Control<QPushButton>(3)->click();
  EXPECT_FALSE(dlg.IsSearching());
  EXPECT_EQ(dlg.windowTitle(), "Find");
  EXPECT_TRUE(Control<QPushButton>(1)->isEnabled());
  EXPECT_FALSE(Control<QPushButton>(3)->isEnabled());
  EXPECT_EQ(dlg.FoundIndex(), -1);
  // Gives a timer tick left over from the search the chance to fire; it must bring neither a
  // message nor a result.
  QTest::qWait(20);
  EXPECT_TRUE(prompter.messages.empty());
  EXPECT_TRUE(results.isEmpty()) << "a stopped text search shows nothing";
}

TEST_F(SearchDlgTest, ExcerptionFiltersTheListAndThenShowsItFromTheTop) {
  Find(CSearchDlg::kModeExcerption, "pts");
  ASSERT_TRUE(WaitUntilIdle());
  // The pair (-1, -1) names no single element: the whole list has changed.
  EXPECT_EQ(TakeResult(), Result(-1, -1));
  EXPECT_TRUE(prompter.messages.empty());
  EXPECT_FALSE(store.IsVisible(0));
  EXPECT_TRUE(store.IsVisible(1));
  EXPECT_TRUE(store.IsVisible(2));
}

TEST_F(SearchDlgTest, AStoppedExcerptionShowsTheListFromItsFirstVisibleElement) {
  for (int i = 0; i < 200000; ++i) AppendLines(store, {"x = 1"});
  Find(CSearchDlg::kModeExcerption, "pts");
  // Element 0 does not match, so its disappearance proves that filtering has begun.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !store.IsVisible(0); }, kWaitMs)) << "the first slice has run";
  Control<QPushButton>(3)->click();
  EXPECT_EQ(TakeResult(), Result(-1, -1));
  // The last element does not match either; it is still visible only because the filter had not
  // reached it.
  EXPECT_TRUE(store.IsVisible(store.Count() - 1)) << "the elements after the stop are left alone";
}

TEST_F(SearchDlgTest, HistoryKeepsEachTextOnceNewestFirst) {
  auto* combo = Control<QComboBox>(1033);
  // The list grows as pts; dts, pts; pts, dts; PTS, pts, dts. A repeated text moves to the front,
  // and texts that differ in case are separate entries.
  for (const char* text : {"pts", "dts", "pts", "PTS"}) {
    Find(CSearchDlg::kModeNumber, text);
    prompter.messages.clear();
  }
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(0), "PTS");
  EXPECT_EQ(combo->itemText(1), "pts");
  EXPECT_EQ(combo->itemText(2), "dts");
  EXPECT_EQ(combo->currentText(), "PTS");
}

TEST_F(SearchDlgTest, EmptyTextAndAMissingStoreStartNothing) {
  Find(CSearchDlg::kModeText, "");
  EXPECT_FALSE(dlg.IsSearching());
  EXPECT_EQ(Control<QComboBox>(1033)->count(), 0);

  dlg.SetStore(nullptr);
  Find(CSearchDlg::kModeText, "pts");
  EXPECT_FALSE(dlg.IsSearching());
  EXPECT_TRUE(Control<QPushButton>(1)->isEnabled());

  // With the store set, 0 would find the first element; without one, a number search answers as if
  // the list were empty.
  Find(CSearchDlg::kModeNumber, "0");
  EXPECT_EQ(TakeMessage(), "Element not found!");
  dlg.FindNextText();
  EXPECT_TRUE(prompter.messages.empty()) << "F3 repeats text searches only";
}

}  // namespace
