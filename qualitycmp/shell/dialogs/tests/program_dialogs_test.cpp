// The settings dialog as the program opens it: at the first start, from the
// settings button and from the menu, with and without a first source.

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include "qualitycmp/core/sablemere_settings.h"
#include "qualitycmp/core/tests/session_fixture.h"
#include "qualitycmp/shell/dialogs/settings_dlg.h"
#include "qualitycmp/shell/dialogs/tests/dialog_fixture.h"
#include "qualitycmp/shell/maindlg/qt_session_prompter.h"
#include "qualitycmp/shell/maindlg/sablemere_dialog_set.h"
#include "qualitycmp/shell/maindlg/sablemere_dlg.h"
#include "tests/support/test_data.h"

namespace {

using namespace dialogs_test;

// The program as main() puts it together, without media graphs.
class Program {
 public:
  // The session is given the addresses of the plug-ins and the prompter, which are declared before
  // it and so are built first and destroyed after it. The main dialog in turn needs the session,
  // so the prompter learns its window only at the end.
  Program() : sessionPrompter_(&prompter), session_(&plugins_, &sessionPrompter_) {
    plugins_.Load(QUALITYCMP_PLUGIN_DIR, [](const std::string& m) { ADD_FAILURE() << m; });
    sessionPrompter_.SetRawParametersAsker(AskRawParameters);
    SablemereDialogs dialogs;
    AddSablemereDialogs(&dialogs, QUALITYCMP_PLUGIN_DIR, &prompter);
    dialog_ = std::make_unique<CSablemereDlg>(&session_, &windows_, &prompter, dialogs, QString());
    sessionPrompter_.SetWindow(dialog_.get());
    sessionPrompter_.SetSettingsDialog([this] { dialog_->RunSettings(); });
  }
  // The prompter is closed before the dialog it was given is deleted; the session and the windows,
  // declared earlier, are still there while the dialog goes.
  ~Program() {
    sessionPrompter_.Close();
    dialog_.reset();
  }
  CSablemereDlg& Dialog() { return *dialog_; }
  SablemereSession& Session() { return session_; }

  ScriptedPrompter prompter;

 private:
  MetricPluginHost plugins_;
  QtSessionPrompter sessionPrompter_;
  SablemereSession session_;
  NoSablemereWindows windows_;
  std::unique_ptr<CSablemereDlg> dialog_;
};

TEST(ProgramSettings, WithoutAKeyTheFirstStartShowsTheSettingsAndOkWritesTheFiveValues) {
  test_support::ScopedRegistry registry;
  Program program;
  bool shown = false;
  // Set up before the dialog is shown: the settings run their own event loop, and a timer already
  // started can click OK inside it.
  WhenModal<CSettingsDlg>([&](CSettingsDlg* settings) {
    shown = true;
    Control<QPushButton>(settings, 1)->click();
  });
  program.Dialog().show();
  ASSERT_TRUE(ProcessUntil([&] { return shown; }));
  program.Session().Sync();
  EXPECT_EQ(StoredValue("Separator"), ",");
  EXPECT_EQ(StoredValue("MediaType"), "YV12");
  EXPECT_EQ(StoredValue("Metrics"), ";PSNR;");
  EXPECT_EQ(StoredValue("ShowSetWindow"), "No");
  EXPECT_EQ(StoredValue("IndexingMPEG"), "No");
}

struct FirstStartCase {
  std::string name;
  bool keyExists;
  bool showSetWindow;
  bool settingsShown;
  bool movedToStoredPlace;
};

class ProgramFirstStart : public testing::TestWithParam<FirstStartCase> {};

TEST_P(ProgramFirstStart, ShowsTheSettingsOrPutsTheDialogWhereItWasLeft) {
  const FirstStartCase& c = GetParam();
  test_support::ScopedRegistry registry;
  if (c.keyExists) {
    SablemereSettings stored;
    stored.metrics = ";PSNR;";
    stored.showSetWindow = c.showSetWindow;
    stored.left = 1280;
    stored.top = 40;
    ASSERT_TRUE(SaveSettings(stored));
    ASSERT_TRUE(SaveWindowState(stored));
  }
  Program program;
  // A place unlike the stored 1280, 40, so that a dialog left alone can be told from one that was
  // moved.
  program.Dialog().move(10, 20);
  bool shown = false;
  // Where no settings dialog is expected, the watch for one ends after a
  // second, before the test does.
  WhenModal<CSettingsDlg>(
      [&](CSettingsDlg* settings) {
        shown = true;
        Control<QPushButton>(settings, 1067)->click();
      },
      c.settingsShown ? 30 : 1);
  program.Dialog().show();
  auto* metrics = Control<QComboBox>(&program.Dialog(), 1020);
  // A filled metrics combo shows that the start has got through its loading; where settings are
  // expected, they must have been seen as well.
  ASSERT_TRUE(ProcessUntil([&] { return metrics->count() > 0 && (shown || !c.settingsShown); }));
  // Outlasts the one-second watch, 100 ticks of 10 ms, so a settings dialog that comes late is
  // still noticed and the timer no longer refers to this test's locals.
  if (!c.settingsShown) QTest::qWait(1500);
  EXPECT_EQ(shown, c.settingsShown);
  if (!c.movedToStoredPlace) {
    EXPECT_EQ(program.Dialog().pos(), QPoint(10, 20));
    return;
  }
  // The stored place, moved the least to lie wholly on this screen.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect frame = program.Dialog().frameGeometry();
  EXPECT_EQ(frame.top(), 40);
  // A left edge of 1280 is kept if the frame fits. With an area from 0 to 1920 and a frame 800
  // wide the limit is 1920 - 800 = 1120, so 1120 is expected; with 2560 it is 1760 and 1280 stays.
  EXPECT_EQ(frame.left(), std::min(1280, area.left() + area.width() - frame.width()));
  EXPECT_TRUE(area.contains(frame));
}

INSTANTIATE_TEST_SUITE_P(Stored, ProgramFirstStart,
                         testing::Values(FirstStartCase{"NoKey", false, false, true, false},
                                         FirstStartCase{"ShowSetWindowYes", true, true, true, false},
                                         FirstStartCase{"ShowSetWindowNo", true, false, false, true}),
                         [](const auto& info) { return info.param.name; });

// The way of opening, by button or by menu, must make no difference: editable is the opposite of
// firstSourceOpen in each case below.
struct EditableCase {
  std::string name;
  bool firstSourceOpen;
  bool fromMenu;
  bool editable;
};

class ProgramSettingsMediaType : public testing::TestWithParam<EditableCase> {};

TEST_P(ProgramSettingsMediaType, IsEditableOnlyWhileNoFirstSourceIsOpen) {
  const EditableCase& c = GetParam();
  test_support::ScopedRegistry registry;
  session_test::StoreRawSettings(64, 48, "YV12 R", ";PSNR;");
  Program program;
  program.Dialog().LoadSettings(true);
  if (c.firstSourceOpen) {
    program.Dialog().OpenFirstSource(QString::fromStdString(test_support::TestDataPath("sablemere/small420_dist.yuv")),
                                     "yuv", true);
    program.Session().Sync();
    // Without this check an opening that failed would look like the case without a source.
    ASSERT_FALSE(program.Session().State().file1.empty());
  }
  // Neither 0 nor 1, so the test also fails when the settings dialog never came up.
  int editable = -1;
  WhenModal<CSettingsDlg>([&](CSettingsDlg* settings) {
    editable = Control<QComboBox>(settings, 1011)->isEnabled();
    // In the settings dialog 1067 is Cancel; in the main dialog the same number is the settings
    // button clicked below.
    Control<QPushButton>(settings, 1067)->click();
  });
  // Both ways must return only after the dialog has closed, as the result is compared at once.
  if (c.fromMenu)
    program.Dialog().SystemCommand(CSablemereDlg::kMenuSettings);
  else
    Control<QPushButton>(&program.Dialog(), 1067)->click();
  EXPECT_EQ(editable, c.editable ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Openings, ProgramSettingsMediaType,
                         testing::Values(EditableCase{"ButtonWithoutSource", false, false, true},
                                         EditableCase{"ButtonWithFirstSource", true, false, false},
                                         EditableCase{"MenuWithoutSource", false, true, true},
                                         EditableCase{"MenuWithFirstSource", true, true, false}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
