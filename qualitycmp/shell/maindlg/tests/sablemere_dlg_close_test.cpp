// The main dialog offscreen: closing its sources and running the task list,
// and the settings each leaves behind.

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "qualitycmp/shell/maindlg/tests/sablemere_dlg_fixture.h"

namespace sablemere_dlg_test {
namespace {

TEST_F(DialogTest, CloseMenuItemsCloseTheSources) {
  Start();
  LoadSettings();
  OpenBoth();
  dialog->SystemCommand(CSablemereDlg::kMenuCloseSecond);
  Settle();
  EXPECT_TRUE(session->State().file2.empty());
  EXPECT_FALSE(session->State().file1.empty());
  EXPECT_FALSE(Find<QPushButton>(1005)->isEnabled());
  dialog->SystemCommand(CSablemereDlg::kMenuCloseBoth);
  Settle();
  EXPECT_TRUE(session->State().file1.empty());
  EXPECT_FALSE(Find<QPushButton>(1003)->isEnabled());
}

// A step takes the settings away until its pair is done and the rewind
// gives them back; closing the sources gives them back too.
TEST_F(DialogTest, ClosingTheSourcesAfterAStepGivesTheSettingsBack) {
  Start();
  LoadSettings();
  QAction* menuSettings = nullptr;
  for (QAction* action : dialog->SystemMenu()->actions())
    if (action->data().toInt() == CSablemereDlg::kMenuSettings) menuSettings = action;
  ASSERT_NE(menuSettings, nullptr);
  for (int command : {CSablemereDlg::kMenuCloseBoth, CSablemereDlg::kMenuCloseSecond}) {
    SCOPED_TRACE(command);
    OpenBoth();
    QTest::mouseClick(Find<QPushButton>(1062), Qt::LeftButton);
    Settle();
    ASSERT_FALSE(Find<QPushButton>(1067)->isEnabled());
    ASSERT_FALSE(menuSettings->isEnabled());
    dialog->SystemCommand(command);
    Settle();
    EXPECT_TRUE(session->State().file2.empty());
    EXPECT_TRUE(Find<QPushButton>(1067)->isEnabled());
    EXPECT_TRUE(menuSettings->isEnabled());
  }
}

// The list runs without pictures and indexing and with its tasks' metrics;
// what the user chose is stored as it was and shown again after the list.
TEST_F(DialogTest, TheTaskListLeavesTheUsersSettingsAsTheyWere) {
  Start();
  SablemereSettings stored;
  stored.metrics = ";PSNR;MSE;";
  stored.indexingMpeg = true;
  ASSERT_TRUE(SaveSettings(stored));
  LoadSettings();
  windows.exists = {1, 2};
  OpenBoth();
  Find<QComboBox>(1011)->setCurrentIndex(SablemereSession::kComparison);
  Settle();
  int modeDuringList = -1;
  taskList = [&](QWidget*) {
    modeDuringList = Find<QComboBox>(1011)->currentIndex();
    session->LoadTaskSettings(";SSIM;");
    Settle();
    EXPECT_EQ(Find<QComboBox>(1020)->currentText(), "SSIM");
  };
  dialog->SystemCommand(CSablemereDlg::kMenuTaskList);
  Settle();
  EXPECT_EQ(modeDuringList, SablemereSession::kNoVisualisation);
  EXPECT_EQ(Find<QComboBox>(1011)->currentIndex(), SablemereSession::kComparison);
  EXPECT_EQ(windows.shown[SablemereWindows::kResult], true);
  EXPECT_EQ(session->State().metricNames, std::vector<std::string>({"PSNR", "MSE"}));
  SablemereSettings after;
  ASSERT_TRUE(LoadSablemereSettings(&after));
  EXPECT_EQ(after.visualisationMode, SablemereSession::kComparison);
  EXPECT_EQ(after.metrics, ";PSNR;MSE;");
  EXPECT_TRUE(after.indexingMpeg);
}

}  // namespace
}  // namespace sablemere_dlg_test
