// The settings dialog over the stored settings and the session's first load.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>

#include "qualitycmp/core/sablemere_settings.h"
#include "qualitycmp/shell/dialogs/settings_dlg.h"
#include "qualitycmp/shell/dialogs/tests/dialog_fixture.h"

namespace {

using namespace dialogs_test;

// The names come in the tree's order, top to bottom, not in the order they were ticked or stored.
std::vector<std::string> CheckedNames(QWidget* dialog) {
  std::vector<std::string> names;
  auto* tree = Control<QTreeWidget>(dialog, 1069);
  for (int k = 0; k < tree->topLevelItemCount(); ++k)
    if (tree->topLevelItem(k)->checkState(0) == Qt::Checked) names.push_back(tree->topLevelItem(k)->text(0).toStdString());
  return names;
}

// What the user changes before OK, and what is stored then.
struct OkCase {
  std::string name;
  bool showAtStart, indexing;
  // Combo indexes: separator 0 is a comma and 1 a semicolon; mediaType 0 is YV12 and 1 is UYVY.
  int separator, mediaType;
  std::vector<int> checkedItems;  // empty: as offered
  std::string separatorText, mediaTypeText, metrics, showSetWindow, indexingMpeg;
  // How often a second session over the same registry asks for the settings dialog: once if
  // showAtStart was ticked, else not at all.
  int dialogsAtNextStart;
};

class SettingsOk : public testing::TestWithParam<OkCase> {};

TEST_P(SettingsOk, FirstStartWithoutAKeyShowsTheDialogAndOkWritesTheFiveValues) {
  const OkCase& c = GetParam();
  test_support::ScopedRegistry registry;
  {
    // The dialog and its host are gone at the end of this block, so the values checked after it
    // come from the registry alone.
    RecordingHost host;
    host.Session()->LoadSettings(false);
    host.Session()->Sync();
    EXPECT_EQ(host.sessionPrompter.settingsDialogs, 1);
    ASSERT_EQ(StoredValue("Separator"), "<no key>");

    CSettingsDlg dialog(&host, true);
    EXPECT_EQ(dialog.windowTitle(), "Settings");
    EXPECT_EQ(CheckedNames(&dialog), std::vector<std::string>{"PSNR"});
    Control<QCheckBox>(&dialog, 1066)->setChecked(c.showAtStart);
    Control<QCheckBox>(&dialog, 1068)->setChecked(c.indexing);
    Control<QComboBox>(&dialog, 1042)->setCurrentIndex(c.separator);
    Control<QComboBox>(&dialog, 1011)->setCurrentIndex(c.mediaType);
    auto* tree = Control<QTreeWidget>(&dialog, 1069);
    if (!c.checkedItems.empty()) {
      // The offered PSNR is unticked first, so that exactly the listed items end up ticked: {0, 2}
      // gives PSNR and SSIM, stored as ;PSNR;SSIM;.
      Control<QPushButton>(&dialog, 1071)->click();
      for (int item : c.checkedItems) tree->topLevelItem(item)->setCheckState(0, Qt::Checked);
    }
    Control<QPushButton>(&dialog, 1)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  EXPECT_EQ(StoredValue("Separator"), c.separatorText);
  EXPECT_EQ(StoredValue("MediaType"), c.mediaTypeText);
  EXPECT_EQ(StoredValue("Metrics"), c.metrics);
  EXPECT_EQ(StoredValue("ShowSetWindow"), c.showSetWindow);
  EXPECT_EQ(StoredValue("IndexingMPEG"), c.indexingMpeg);

  // The next start asks again only when told to.
  RecordingHost next;
  next.Session()->LoadSettings(false);
  next.Session()->Sync();
  EXPECT_EQ(next.sessionPrompter.settingsDialogs, c.dialogsAtNextStart);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, SettingsOk,
    testing::Values(OkCase{"AsOffered", false, false, 0, 0, {}, ",", "YV12", ";PSNR;", "No", "No", 0},
                    OkCase{"ShowAtStart", true, false, 0, 0, {}, ",", "YV12", ";PSNR;", "Yes", "No", 1},
                    OkCase{"EverythingChanged", false, true, 1, 1, {0, 2}, ";", "UYVY", ";PSNR;SSIM;", "No", "Yes", 0}),
    [](const auto& info) { return info.param.name; });

TEST(SettingsDialog, ShowsTheStoredValues) {
  test_support::ScopedRegistry registry;
  SablemereSettings stored;
  stored.separator = ";";
  stored.mediaType = "UYVY";
  // Each name is closed by a semicolon and the list opens with one; SSIM stands before MSE in the
  // tree too, so CheckedNames returns them in this order.
  stored.metrics = ";SSIM;MSE;";
  stored.showSetWindow = true;
  stored.indexingMpeg = true;
  ASSERT_TRUE(SaveSettings(stored));
  RecordingHost host;
  CSettingsDlg dialog(&host, true);
  EXPECT_EQ(Control<QComboBox>(&dialog, 1042)->currentText(), ";");
  EXPECT_EQ(Control<QComboBox>(&dialog, 1011)->currentText(), "UYVY (U, Y, V, Y)");
  EXPECT_EQ(CheckedNames(&dialog), (std::vector<std::string>{"SSIM", "MSE"}));
  EXPECT_TRUE(Control<QCheckBox>(&dialog, 1066)->isChecked());
  EXPECT_TRUE(Control<QCheckBox>(&dialog, 1068)->isChecked());
  EXPECT_EQ(Control<QTreeWidget>(&dialog, 1069)->topLevelItemCount(), 8);
}

// `stored` is the name kept in the registry and `shown` the combo text for it; for "YV12 R" the
// text even begins with another name, I420.
struct MediaTypeCase {
  std::string name;
  std::string stored;
  QString shown;
};

class SettingsMediaType : public testing::TestWithParam<MediaTypeCase> {};

// Every raw type is offered under the order of its planes, and OK keeps the
// stored one.
TEST_P(SettingsMediaType, IsShownByItsPlaneOrderAndKeptOnOk) {
  const MediaTypeCase& c = GetParam();
  test_support::ScopedRegistry registry;
  SablemereSettings stored;
  stored.mediaType = c.stored;
  ASSERT_TRUE(SaveSettings(stored));
  RecordingHost host;
  CSettingsDlg dialog(&host, true);
  auto* combo = Control<QComboBox>(&dialog, 1011);
  QStringList items;
  for (int k = 0; k < combo->count(); ++k) items << combo->itemText(k);
  EXPECT_EQ(items, QStringList({"YV12 (Y, V, U)", "UYVY (U, Y, V, Y)", "I420 (Y, U, V)"}));
  EXPECT_EQ(combo->currentText(), c.shown);
  // OK without touching the combo must store the type's own name and not the text shown: "YV12 R"
  // for "I420 (Y, U, V)".
  Control<QPushButton>(&dialog, 1)->click();
  EXPECT_EQ(StoredValue("MediaType"), c.stored);
}

INSTANTIATE_TEST_SUITE_P(Types, SettingsMediaType,
                         testing::Values(MediaTypeCase{"Yv12", "YV12", "YV12 (Y, V, U)"},
                                         MediaTypeCase{"Uyvy", "UYVY", "UYVY (U, Y, V, Y)"},
                                         MediaTypeCase{"I420", "YV12 R", "I420 (Y, U, V)"}),
                         [](const auto& info) { return info.param.name; });

TEST(SettingsDialog, MediaTypeComboIsDisabledWhileAFirstSourceIsOpenAndKeepsTheStoredType) {
  test_support::ScopedRegistry registry;
  SablemereSettings stored;
  stored.mediaType = "UYVY";
  ASSERT_TRUE(SaveSettings(stored));
  RecordingHost host;
  // The second argument decides whether the type can be changed; the same host and stored values
  // serve both dialogs, so only the argument differs.
  CSettingsDlg editable(&host, true);
  EXPECT_TRUE(Control<QComboBox>(&editable, 1011)->isEnabled());
  CSettingsDlg fixed(&host, false);
  EXPECT_FALSE(Control<QComboBox>(&fixed, 1011)->isEnabled());
  // OK saves with the combo disabled as well; the type must still be UYVY afterwards, not the YV12
  // offered when nothing is stored.
  Control<QPushButton>(&fixed, 1)->click();
  EXPECT_EQ(StoredValue("MediaType"), "UYVY");
}

TEST(SettingsDialog, CancelWritesNothing) {
  test_support::ScopedRegistry registry;
  RecordingHost host;
  CSettingsDlg dialog(&host, true);
  // A change is made first, so that an untouched registry shows that Cancel dropped it.
  Control<QComboBox>(&dialog, 1042)->setCurrentIndex(1);
  Control<QPushButton>(&dialog, 1067)->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(StoredValue("Separator"), "<no key>");
}

TEST(SettingsDialog, SelectAllAndDeselectAllReachTheStoredSelection) {
  test_support::ScopedRegistry registry;
  RecordingHost host;
  CSettingsDlg all(&host, true);
  Control<QPushButton>(&all, 1001)->click();
  Control<QPushButton>(&all, 1)->click();
  // The names follow the plug-ins' order in the tree; item 2 is SSIM here as in the cases above.
  EXPECT_EQ(StoredValue("Metrics"), ";PSNR;APSNR;SSIM;UQI;VQM;Delta;MSE;MSAD;");
  // This dialog starts from the eight metrics just stored, so button 1071 has something to clear.
  CSettingsDlg none(&host, true);
  Control<QPushButton>(&none, 1071)->click();
  Control<QPushButton>(&none, 1)->click();
  // An empty selection is stored as one semicolon, which is different from a value that is
  // missing.
  EXPECT_EQ(StoredValue("Metrics"), ";");
}

}  // namespace
