// The raw parameters dialog: the size it offers, what it accepts and what it
// remembers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "qualitycmp/core/raw_pair_source.h"
#include "qualitycmp/core/sablemere_settings.h"
#include "qualitycmp/shell/dialogs/rutabaga_set.h"
#include "qualitycmp/shell/dialogs/tests/dialog_fixture.h"

namespace {

using namespace dialogs_test;

// Sizes are text because they are typed into the fields, empty or out of range included.
// selectedField is not read when accepted is true, hence the 0 there.
struct AcceptCase {
  std::string name;
  std::string width, height;
  int format;  // combo index to choose, -1 to leave the selection
  bool accepted;
  int selectedField;  // the edit left selected when refused
};

class RawParametersOk : public testing::TestWithParam<AcceptCase> {};

TEST_P(RawParametersOk, AcceptsOnlyASizeASourceCanHave) {
  const AcceptCase& c = GetParam();
  test_support::ScopedRegistry registry;
  // 352 x 288 is none of the sizes entered below, so parameters that were left alone still show
  // it.
  RawParameters parameters{352, 288, "YV12 R"};
  CRutabagaSet dialog(&parameters);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Parameters...");
  EXPECT_EQ(Control<QComboBox>(&dialog, 1011)->currentText(), "I420 (Y, U, V)");
  Control<QLineEdit>(&dialog, 1000)->setText(QString::fromStdString(c.width));
  Control<QLineEdit>(&dialog, 1001)->setText(QString::fromStdString(c.height));
  if (c.format >= 0) Control<QComboBox>(&dialog, 1011)->setCurrentIndex(c.format);
  Control<QPushButton>(&dialog, 1)->click();
  if (c.accepted) {
    // An accepted size goes two ways, into the caller's parameters and into the registry, in the
    // same digits as typed.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(std::to_string(parameters.width), c.width);
    EXPECT_EQ(std::to_string(parameters.height), c.height);
    EXPECT_EQ(StoredValue("RutWidth"), c.width);
    EXPECT_EQ(StoredValue("RutHeight"), c.height);
  } else {
    EXPECT_TRUE(dialog.isVisible());
    // The refusal is said, naming the side.
    auto* problem = dialog.findChild<QLabel*>("problem");
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(problem->isVisible());
    EXPECT_TRUE(problem->text().startsWith(c.selectedField == 1000 ? "The width " : "The height "))
        << problem->text().toStdString();
    EXPECT_TRUE(problem->text().contains("even, from 2 to 16384")) << problem->text().toStdString();
    EXPECT_EQ(parameters.width, 352);
    // A refusal writes nothing: not even the settings key is created.
    EXPECT_EQ(StoredValue("RutWidth"), "<no key>");
    auto* field = Control<QLineEdit>(&dialog, c.selectedField);
    // The field must be ready for retyping: all of "1921" is selected. An empty field has nothing
    // to select, so for EmptyHeight the next check only compares two empty texts.
    EXPECT_TRUE(field->hasSelectedText() || field->text().isEmpty());
    EXPECT_EQ(field->selectedText(), field->text());
  }
}

// 16384 passes and 16386 does not; both are even, so it is the upper limit that refuses the
// latter. Zero is even too and falls to the lower limit of 2.
INSTANTIATE_TEST_SUITE_P(Sizes, RawParametersOk,
                         testing::Values(AcceptCase{"FullHd", "1920", "1080", -1, true, 0},
                                         AcceptCase{"Largest", "16384", "16384", 1, true, 0},
                                         AcceptCase{"ZeroWidth", "0", "1080", -1, false, 1000},
                                         AcceptCase{"EmptyHeight", "1920", "", -1, false, 1001},
                                         AcceptCase{"OddWidth", "1921", "1080", -1, false, 1000},
                                         AcceptCase{"OddHeight", "1920", "1079", -1, false, 1001},
                                         AcceptCase{"WiderThanAnySource", "16386", "1080", -1, false, 1000}),
                         [](const auto& info) { return info.param.name; });

// The refusal's message is read whole under the fields, which keep their
// room; the dialog grows downwards and keeps its width.
TEST(RawParametersDialog, ARefusalIsShownWholeWithoutSqueezingTheFields) {
  test_support::ScopedRegistry registry;
  RawParameters parameters{352, 288, "YV12 R"};
  CRutabagaSet dialog(&parameters);
  dialog.show();
  // The geometry kept for comparison is settled only once the window is on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  auto* combo = Control<QComboBox>(&dialog, 1011);
  const QRect comboBefore = combo->geometry();
  const int width = dialog.width();
  Control<QLineEdit>(&dialog, 1000)->setText("1921");
  Control<QPushButton>(&dialog, 1)->click();
  // The layout makes room for the label through posted events; without handling them the sizes
  // below could be the old ones.
  QApplication::processEvents();
  auto* problem = dialog.findChild<QLabel*>("problem");
  ASSERT_TRUE(problem->isVisible());
  // heightForWidth gives the height the wrapped text needs at the label's present width; less than
  // that would cut lines off.
  EXPECT_GE(problem->height(), problem->heightForWidth(problem->width())) << "the message is cut";
  EXPECT_EQ(combo->geometry(), comboBefore) << "the format combo keeps its place and size";
  EXPECT_EQ(dialog.width(), width);
  EXPECT_GE(combo->height(), combo->sizeHint().height());
}

// Each format is offered by the order of its planes; the stored name of the
// one chosen is what the source opens with.
TEST(RawParametersDialog, NamesEachFormatByItsPlanesAndTakesTheChosenOne) {
  test_support::ScopedRegistry registry;
  RawParameters kept{64, 48, "YV12 R"};
  CRutabagaSet keep(&kept);
  auto* combo = Control<QComboBox>(&keep, 1011);
  QStringList items;
  for (int k = 0; k < combo->count(); ++k) items << combo->itemText(k);
  // The choices below rely on this order: index 0 for YV12, 1 for UYVY, 2 for YV12 R.
  EXPECT_EQ(items, QStringList({"YV12 (Y, V, U)", "UYVY (U, Y, V, Y)", "I420 (Y, U, V)"}));
  Control<QPushButton>(&keep, 1)->click();
  EXPECT_EQ(kept.mediaType, "YV12 R");
  const std::pair<int, std::string> choices[] = {{0, "YV12"}, {1, "UYVY"}, {2, "YV12 R"}};
  for (const auto& [index, stored] : choices) {
    RawParameters chosen{64, 48, "UYVY"};
    CRutabagaSet choose(&chosen);
    Control<QComboBox>(&choose, 1011)->setCurrentIndex(index);
    Control<QPushButton>(&choose, 1)->click();
    EXPECT_EQ(chosen.mediaType, stored);
  }
  // A format outside the list leaves the combo without a selection, and OK then keeps the caller's
  // name instead of replacing it with a list entry.
  RawParameters unknown{64, 48, "NV12"};
  CRutabagaSet offered(&unknown);
  EXPECT_EQ(Control<QComboBox>(&offered, 1011)->currentIndex(), -1);
  Control<QPushButton>(&offered, 1)->click();
  EXPECT_EQ(unknown.mediaType, "NV12");
}

TEST(RawParametersDialog, TheAcceptedSizeIsOfferedAgainWhateverTheStartingValues) {
  test_support::ScopedRegistry registry;
  RawParameters first{352, 288, "YV12"};
  CRutabagaSet accept(&first);
  Control<QLineEdit>(&accept, 1000)->setText("1920");
  Control<QLineEdit>(&accept, 1001)->setText("1080");
  Control<QPushButton>(&accept, 1)->click();
  // Another starting size, so that finding 1920 x 1080 in the fields shows that the stored size
  // goes before the one passed in.
  RawParameters next{176, 144, "YV12"};
  CRutabagaSet again(&next);
  EXPECT_EQ(Control<QLineEdit>(&again, 1000)->text(), "1920");
  EXPECT_EQ(Control<QLineEdit>(&again, 1001)->text(), "1080");
  // Cancel changes nothing.
  Control<QLineEdit>(&again, 1000)->setText("640");
  Control<QPushButton>(&again, 2)->click();
  // Neither the typed 640 nor the offered 1920 reaches the caller's parameters after Cancel.
  EXPECT_EQ(next.width, 176);
  EXPECT_EQ(StoredValue("RutWidth"), "1920");
}

TEST(RawParametersDialog, TheSizeFieldsTakeDigitsOnly) {
  test_support::ScopedRegistry registry;
  RawParameters parameters{0, 0, "YV12"};
  CRutabagaSet dialog(&parameters);
  auto* width = Control<QLineEdit>(&dialog, 1000);
  width->clear();
  // Typed key by key, as a user would; the minus and the letter are dropped and the digits around
  // them stay, giving 123.
  QTest::keyClicks(width, "-12a3");
  EXPECT_EQ(width->text(), "123");
}

}  // namespace
