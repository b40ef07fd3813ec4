#include "mainprog/shell/options/options_dlg.h"

#include <gtest/gtest.h>

#include <set>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include "mainprog/shell/chart/chart_painter.h"
#include "mainprog/shell/chart/tests/chart_pixels.h"
#include "mainprog/shell/chart/tests/fake_chart_source.h"
#include "mainprog/shell/options/options_items.h"
#include "platform/gui/prompter.h"

namespace {

// Answers the colour picker with a set colour and records where it started.
class ColourPrompter : public Prompter {
 public:
  QString AskOpenFile(QWidget*, const QString&) override { return {}; }
  QString AskSaveFile(QWidget*, const QString&, const QString&, const QString&, const QString&) override { return {}; }
  void Message(QWidget*, const QString&, const QString&, MessageIcon) override {}
  // An empty `answer`, which is the default, acts as a cancelled picker.
  std::optional<COLORREF> AskColor(QWidget*, COLORREF initial) override {
    initials.push_back(initial);
    return answer;
  }
  std::optional<COLORREF> answer;
  std::vector<COLORREF> initials;
};

// Looks a widget up by the object name "id_" plus its number, for example "id_1067". A widget that
// is not found, or is of another type, fails the test with its id, and the null pointer is still
// returned.
template <class W>
W* Child(QWidget& parent, int id) {
  W* w = parent.findChild<W*>(QStringLiteral("id_%1").arg(id));
  EXPECT_NE(w, nullptr) << id;
  return w;
}

// Selects by the full name, so the tests do not depend on row numbers. The assertions leave only
// this helper when they fail, not the test that called it.
void SelectColour(CDlgOptions& dlg, const char* name) {
  QListWidget* list = Child<QListWidget>(dlg, 1067);
  const auto found = list->findItems(QString::fromLatin1(name), Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1);
  list->setCurrentItem(found.first());
}

TEST(OptionsItems, OffersThirtyFiveColoursInOrder) {
  AppSettings s;
  const auto items = ColourItems(s);
  ASSERT_EQ(items.size(), 35u);
  const char* expected[] = {
      "ChartBar.Background", "ChartBar.FrameI", "ChartBar.FrameP", "ChartBar.FrameB", "ChartBar.MVSize",
      "ChartBar.TransformCoefficient", "BitrateLines.Average", "BitrateLines.Instant", "BitrateLines.Current",
      "MPEG2.IntraBlock", "MPEG2.ForwardBlock", "MPEG2.BackwardBlock", "MPEG2.InterSkipBlock",
      "MPEG2.MVForwardFrame", "MPEG2.MVBackwardFrame", "MPEG2.MVForwardTopField", "MPEG2.MVBackwardTopField",
      "MPEG2.MVForwardBottomField", "MPEG2.MVBackwardBottomField", "MPEG2.DMVTopField", "MPEG2.DMVBotField",
      "AVC.IntraBlock", "AVC.Intra8x8Block", "AVC.InterBlock", "AVC.DirectBlock", "AVC.InterSkipBlock",
      "AVC.MVL0", "AVC.MVL1", "MPEG4.IntraBlock", "MPEG4.InterForwardBlock", "MPEG4.InterBackwardBlock",
      "MPEG4.DirectBlock", "MPEG4.InterSkipBlock", "MPEG4.MVForward", "MPEG4.MVBackward"};
  for (size_t i = 0; i < items.size(); ++i) EXPECT_STREQ(items[i].name, expected[i]) << i;
  // Each item is a colour of its own; the intra-prediction colour is not one.
  std::set<COLORREF*> distinct;
  // Two names pointing at the same field would make the set smaller than 35, which a check of the
  // names alone would miss.
  for (const auto& item : items) distinct.insert(item.colour);
  EXPECT_EQ(distinct.size(), 35u);
  EXPECT_EQ(distinct.count(&s.m_chartBarColors.m_clrIPredSize), 0u);
  // Two samples tie a name to its field: row 1 is ChartBar.FrameI and row 7 is
  // BitrateLines.Instant.
  EXPECT_EQ(items[1].colour, &s.m_chartBarColors.m_clrIFrame);
  EXPECT_EQ(items[7].colour, &s.m_chartBarColors.m_clrBRMom);
}

TEST(CDlgOptions, TheTreeSwitchesPagesAndTitlesTheGroup) {
  ColourPrompter prompter;
  CDlgOptions dlg(AppSettings(), &prompter);
  EXPECT_EQ(dlg.windowTitle(), "Options...");
  QTreeWidget* tree = Child<QTreeWidget>(dlg, 1036);
  QGroupBox* group = Child<QGroupBox>(dlg, 1037);
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "Interface");
  EXPECT_EQ(tree->topLevelItem(1)->text(0), "Statistics");
  // Nothing has been clicked yet, so this checks that the constructor itself selects the first
  // page and sets the group's title.
  EXPECT_EQ(dlg.ShownPage(), 0);
  EXPECT_EQ(group->title(), "Interface");
  tree->setCurrentItem(tree->topLevelItem(1));
  EXPECT_EQ(dlg.ShownPage(), 1);
  EXPECT_EQ(group->title(), "Statistics");
}

TEST(CDlgOptions, CancelAfterTheDefaultSchemeKeepsTheColours) {
  AppSettings settings;
  // Two colours from different records are changed, so the reset is seen to reach beyond the
  // chart's own colours.
  settings.m_chartBarColors.m_clrIFrame = 0x123456;
  settings.m_avcColors.m_clrMVL1 = 0x654321;
  const AppSettings before = settings;
  ColourPrompter prompter;
  CDlgOptions dlg(settings, &prompter);
  Child<QPushButton>(dlg, 1060)->click();
  // The expected values come from freshly constructed records, so the test holds no default
  // colours of its own.
  EXPECT_EQ(dlg.Settings().m_chartBarColors.m_clrIFrame, ChartBarColors().m_clrIFrame);
  EXPECT_EQ(dlg.Settings().m_avcColors.m_clrMVL1, AvcColors().m_clrMVL1);
  Child<QPushButton>(dlg, 2)->click();
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  // The dialog's copy was reset above, yet the caller's record still has the colours it had before
  // the dialog was opened.
  EXPECT_EQ(settings.m_chartBarColors.m_clrIFrame, before.m_chartBarColors.m_clrIFrame);
  EXPECT_EQ(settings.m_avcColors.m_clrMVL1, before.m_avcColors.m_clrMVL1);
}

TEST(CDlgOptions, ANewFrameIColourPaintsTheIBarsAfterOk) {
  AppSettings settings;
  ColourPrompter prompter;
  prompter.answer = 0x3366CC;
  CDlgOptions dlg(settings, &prompter);
  SelectColour(dlg, "ChartBar.FrameI");
  Child<QPushButton>(dlg, 1068)->click();
  Child<QPushButton>(dlg, 1)->click();
  ASSERT_EQ(dlg.result(), QDialog::Accepted);
  settings = dlg.Settings();  // what the main dialog does on OK

  FakeChartSource source = FakeChartSource::OfSize(6, 500, 1000);
  // The current frame is the last of the six, which is not among the bars sampled below.
  source.current = 5;
  const QImage chart = ChartPainter(source, settings).Paint(0, 0);
  // Bar n is sampled at x = 16 * n + 5, so bars 0, 3 and 1 are read at 5, 53 and 21. Bars 0 and 3
  // must have the new colour, while bar 1 shows that the P colour did not change with it.
  EXPECT_EQ(PixelAt(chart, 16 * 0 + 5, 100), 0x3366CCu);  // I
  EXPECT_EQ(PixelAt(chart, 16 * 3 + 5, 100), 0x3366CCu);  // I
  EXPECT_EQ(PixelAt(chart, 16 * 1 + 5, 100), settings.m_chartBarColors.m_clrPFrame);
}

TEST(CDlgOptions, TheSampleShowsTheSelectedColour) {
  AppSettings settings;
  settings.m_avcColors.m_clrDirectBlk = 0x2468AC;
  ColourPrompter prompter;
  prompter.answer = 0x13579B;
  CDlgOptions dlg(settings, &prompter);
  QWidget* sample = Child<QWidget>(dlg, 1069);
  // The sample is 64 by 40, so its middle is the pixel at 31, 19, well inside the border.
  const QPoint middle = sample->rect().center();
  // The first row is selected at the start, so the sample begins with the chart's background
  // colour.
  EXPECT_EQ(PixelAt(sample->grab().toImage(), middle.x(), middle.y()), settings.m_chartBarColors.m_clrBkGround);
  SelectColour(dlg, "AVC.DirectBlock");
  EXPECT_EQ(PixelAt(sample->grab().toImage(), middle.x(), middle.y()), 0x2468ACu);
  Child<QPushButton>(dlg, 1068)->click();
  // The selection has not changed since the last grab, so the new colour shows that the sample
  // repaints after a pick as well.
  EXPECT_EQ(PixelAt(sample->grab().toImage(), middle.x(), middle.y()), 0x13579Bu);
  EXPECT_EQ(dlg.Settings().m_avcColors.m_clrDirectBlk, 0x13579Bu);
}

TEST(CDlgOptions, ThePickerStartsAtBlackAndCancelChangesNothing) {
  AppSettings settings;
  settings.m_mpeg2Colors.m_clrBkwFrame = 0xABCDEF;
  ColourPrompter prompter;
  CDlgOptions dlg(settings, &prompter);
  SelectColour(dlg, "MPEG2.MVBackwardFrame");
  Child<QPushButton>(dlg, 1068)->click();  // the user cancels the picker
  // One entry of 0 shows that the picker was opened once and started at black, although the stored
  // colour is 0xABCDEF.
  EXPECT_EQ(prompter.initials, std::vector<COLORREF>{0});
  EXPECT_EQ(dlg.Settings().m_mpeg2Colors.m_clrBkwFrame, 0xABCDEFu);
}

TEST(CDlgOptions, SwitchesWriteTheirFields) {
  AppSettings settings;
  // The starting values are mixed, so both checking and unchecking a box are covered.
  settings.m_bRememberScaleMode = 1;
  settings.m_bRememberVPresentMode = 0;
  settings.m_bRememberNavMode = 1;
  settings.m_bDisplayChBarDelimiter = 1;
  ColourPrompter prompter;
  CDlgOptions dlg(settings, &prompter);
  struct {
    int id;
    const char* caption;
    int32_t AppSettings::*field;
  } const switches[] = {
      {1070, "Remember ChartBar ScaleMode", &AppSettings::m_bRememberScaleMode},
      {1071, "Remember ColorSpace Mode", &AppSettings::m_bRememberVPresentMode},
      {1072, "Remember Frame Navigation Mode", &AppSettings::m_bRememberNavMode},
      {1081, "Display delimiters in chartbar", &AppSettings::m_bDisplayChBarDelimiter},
  };
  for (const auto& s : switches) {
    QCheckBox* box = Child<QCheckBox>(dlg, s.id);
    EXPECT_EQ(box->text(), s.caption);
    EXPECT_EQ(box->isChecked(), settings.*s.field != 0) << s.id;
    box->click();
    // `settings` is the untouched original, so each field in the dialog's copy must be its
    // opposite after one click.
    EXPECT_EQ(dlg.Settings().*s.field, settings.*s.field ? 0 : 1) << s.id;
  }
}

TEST(CDlgOptions, StatisticsColumnsKeepTheHigherBits) {
  AppSettings settings;
  // All sixteen low bits are set, so a change to any bit outside the five columns would show.
  settings.m_dwStatFlags = 0xFFFF;
  ColourPrompter prompter;
  CDlgOptions dlg(settings, &prompter);
  QCheckBox* offset = Child<QCheckBox>(dlg, 1041);
  EXPECT_EQ(offset->text(), "Offset");
  offset->click();
  // Offset has bit 0x04, so 0xFFFF becomes 0xFFFB. Clearing Number, 0x01, then gives 0xFFFA, and
  // setting Offset again gives 0xFFFE with Number still clear.
  EXPECT_EQ(dlg.Settings().m_dwStatFlags, 0xFFFBu);
  Child<QCheckBox>(dlg, 1038)->click();  // Number
  EXPECT_EQ(dlg.Settings().m_dwStatFlags, 0xFFFAu);
  offset->click();
  EXPECT_EQ(dlg.Settings().m_dwStatFlags, 0xFFFEu);
}

TEST(CDlgOptions, StatisticsPageShowsTheStoredChoices) {
  AppSettings settings;
  // The sum is 0x112: Type and Size are on, and 0x100 belongs to no column, so it must not check a
  // box.
  settings.m_dwStatFlags = 0x02 | 0x10 | 0x100;
  settings.m_eStatDelimeter = 1;
  ColourPrompter prompter;
  CDlgOptions dlg(settings, &prompter);
  QComboBox* delimiter = Child<QComboBox>(dlg, 1039);
  EXPECT_EQ(delimiter->currentText(), "semicolons");
  for (const StatColumn& c : kStatColumns)
    EXPECT_EQ(Child<QCheckBox>(dlg, c.id)->isChecked(), c.bit == 0x02 || c.bit == 0x10) << c.caption;
  delimiter->setCurrentIndex(0);
  // Choosing the first entry writes its index, 0, over the stored 1.
  EXPECT_EQ(dlg.Settings().m_eStatDelimeter, 0);
}

// Tests the flag function without a dialog: one bit cleared, the same bit set again, and a bit set
// in an empty mask.
TEST(StatColumns, CheckingSetsAndUncheckingClearsOnlyItsBit) {
  EXPECT_EQ(WithStatColumn(0xFFFF, 0x04, false), 0xFFFBu);
  EXPECT_EQ(WithStatColumn(0xFFFB, 0x04, true), 0xFFFFu);
  EXPECT_EQ(WithStatColumn(0x0, 0x10, true), 0x10u);
}

}  // namespace
