// The add-task dialog: its metric tree, its checks on OK and the two ways of
// choosing the sources.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <fstream>

#include "qualitycmp/core/sablemere_settings.h"
#include "qualitycmp/shell/dialogs/add_task_dlg.h"
#include "qualitycmp/shell/dialogs/tests/dialog_fixture.h"
#include "tests/support/test_data.h"

namespace {

using namespace dialogs_test;

// One case: what the plug-in folder and the stored settings hold before the dialog is built, then
// what the tree shows and what OK makes of it.
struct TreeCase {
  std::string name;
  int listed;           // entries in Metrics.ini, named M0, M1, …
  std::vector<int> missing;  // entries whose plug-in file is not there
  std::string stored;   // the stored selection
  std::vector<std::string> shown, checked;
  std::string selection;  // the metrics string OK makes of it
};

class AddTaskMetricTree : public testing::TestWithParam<TreeCase> {};

// Builds a real folder with a list and plug-in files, opens the dialog on it and reads the rows
// back. The files hold just "x", so the listing is tested on their presence and not on loading
// them.
TEST_P(AddTaskMetricTree, ListsThePluginsThereAndChecksTheStoredOnes) {
  const TreeCase& c = GetParam();
  test_support::ScopedRegistry registry;
  test_support::TempDir folder;
  std::ofstream ini(folder.File("Metrics.ini"));
  for (int k = 0; k < c.listed; ++k) {
    // The first three entries have fixed names and the rest are numbered from M3, so a list of 101
    // entries ends with M100.
    const std::string name = k < 3 ? std::vector<std::string>{"PSNR", "SSIM", "MSE"}[k] : "M" + std::to_string(k);
    ini << name << "\n" << name << ".so\n";
    // A missing entry still has its two lines in the list; only its file is left out. The
    // temporary stream closes at the end of the statement, so the file is complete at once.
    if (std::find(c.missing.begin(), c.missing.end(), k) == c.missing.end()) std::ofstream(folder.File(name + ".so")) << "x";
  }
  // Closing writes out the buffered lines; the dialog would otherwise read a short or empty list.
  ini.close();
  SablemereSettings stored;
  stored.metrics = c.stored;
  // The selection has to be stored before the dialog is built, since the tree is examined right
  // after construction.
  ASSERT_TRUE(SaveSettings(stored));

  RecordingHost host;
  host.pluginFolder = folder.Path();
  ScriptedPrompter prompter;
  CAddTaskDlg dialog(&host, &prompter);
  auto* tree = Control<QTreeWidget>(&dialog, 1069);
  std::vector<std::string> shown, checked;
  for (int k = 0; k < tree->topLevelItemCount(); ++k) {
    shown.push_back(tree->topLevelItem(k)->text(0).toStdString());
    if (tree->topLevelItem(k)->checkState(0) == Qt::Checked) checked.push_back(shown.back());
  }
  // A lone "100" is a row count and not a name, which spares the case from spelling out a hundred
  // names.
  if (c.shown.size() == 1 && c.shown[0] == "100") {
    EXPECT_EQ(shown.size(), 100u);
  } else {
    EXPECT_EQ(shown, c.shown);
  }
  EXPECT_EQ(checked, c.checked);
  // No source was chosen, so OK does not accept the dialog, yet the metrics string must already
  // have been taken from the tree.
  Control<QPushButton>(&dialog, 1)->click();
  EXPECT_EQ(dialog.Task().metrics, c.selection);
}

// In the last case the stored M100 is entry 101. It is cut from the tree, no checked row remains,
// and PSNR as the first row is checked in its place.
INSTANTIATE_TEST_SUITE_P(
    Lists, AddTaskMetricTree,
    testing::Values(
        TreeCase{"PsnrAndSsimStored", 3, {}, ";PSNR;SSIM;", {"PSNR", "SSIM", "MSE"}, {"PSNR", "SSIM"}, ";PSNR;SSIM;"},
        TreeCase{"SsimOnlyStored", 3, {}, ";SSIM;", {"PSNR", "SSIM", "MSE"}, {"SSIM"}, ";SSIM;"},
        TreeCase{"NoListedMetricStoredChecksTheFirst", 3, {}, ";VQM;", {"PSNR", "SSIM", "MSE"}, {"PSNR"}, ";PSNR;"},
        TreeCase{"MissingPluginFileIsNotListed", 3, {1}, ";SSIM;MSE;", {"PSNR", "MSE"}, {"MSE"}, ";MSE;"},
        // The table of plug-ins has room for a hundred.
        TreeCase{"OnlyTheFirstHundredAreListed", 101, {}, ";M100;", {"100"}, {"PSNR"}, ";PSNR;"}),
    [](const auto& info) { return info.param.name; });

// One case: which steps are carried out before OK, and whether OK should then accept the dialog.
struct OkCase {
  std::string name;
  bool first, second, csv, deselectAll;
  bool accepted;
};

class AddTaskOk : public testing::TestWithParam<OkCase> {};

// Carries out the chosen steps through the buttons, then presses OK. An accepted dialog must hand
// back what was chosen without a message; a refused one must give exactly one message and stay
// open.
TEST_P(AddTaskOk, TakesOnlyAWholeTask) {
  const OkCase& c = GetParam();
  test_support::ScopedRegistry registry;
  RecordingHost host;
  ScriptedPrompter prompter;
  CAddTaskDlg dialog(&host, &prompter);
  // Shown so that the visibility check at the end can tell a refused dialog from a closed one.
  dialog.show();
  if (c.first) {
    prompter.answers.push_back("/data/a.yuv");
    Control<QPushButton>(&dialog, 1079)->click();
  }
  // Has to follow the first source: the second button is disabled until then, and click() on a
  // disabled button does nothing.
  if (c.second) {
    prompter.answers.push_back("/data/b.yuv");
    Control<QPushButton>(&dialog, 1080)->click();
  }
  if (c.csv) {
    prompter.answers.push_back("/data/r.csv");
    Control<QPushButton>(&dialog, 1082)->click();
  }
  if (c.deselectAll) Control<QPushButton>(&dialog, 1084)->click();
  Control<QPushButton>(&dialog, 1)->click();
  if (c.accepted) {
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const ComparisonTask task = dialog.Task();
    EXPECT_EQ(task.firstStream, "/data/a.yuv");
    EXPECT_EQ(task.secondStream, "/data/b.yuv");
    EXPECT_EQ(task.csvFile, "/data/r.csv");
    EXPECT_EQ(task.metrics, ";PSNR;");
    // Auto-build was left on, so no graph was built here that could have been saved.
    EXPECT_EQ(task.firstGraph, "");
  } else {
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].first, "Not all parameters are selected!");
    EXPECT_EQ(prompter.messages[0].second, "Can't add task");
    EXPECT_TRUE(dialog.isVisible());
  }
}

// Three of the refused cases lack a single part, so each tests its own check; Nothing lacks all
// the files but still has a metric checked.
INSTANTIATE_TEST_SUITE_P(Fields, AddTaskOk,
                         testing::Values(OkCase{"Whole", true, true, true, false, true},
                                         OkCase{"NoMetricChecked", true, true, true, true, false},
                                         OkCase{"NoSecondStream", true, false, true, false, false},
                                         OkCase{"NoCsvFile", true, true, false, false, false},
                                         OkCase{"Nothing", false, false, false, false, false}),
                         [](const auto& info) { return info.param.name; });

// With auto-build on, choosing a source only records its path. The test follows the enabled state
// of the buttons from the empty dialog to the filled one.
TEST(AddTaskDialog, AutoBuildTakesThePathsAndEnablesTheSecondStream) {
  test_support::ScopedRegistry registry;
  RecordingHost host;
  ScriptedPrompter prompter;
  CAddTaskDlg dialog(&host, &prompter);
  EXPECT_EQ(dialog.windowTitle(), "Add task");
  EXPECT_TRUE(Control<QCheckBox>(&dialog, 1066)->isChecked());
  // The second source, the two view buttons and the two save buttons all depend on an earlier
  // step, so they start disabled.
  for (int id : {1080, 1085, 1086, 1088, 1090}) EXPECT_FALSE(Control<QPushButton>(&dialog, id)->isEnabled()) << id;
  prompter.answers = {"/data/a.yuv", "/data/b.mp4", "/data/r.csv"};
  Control<QPushButton>(&dialog, 1079)->click();
  // The first source settles the mode: the check box locks, so both sources of a task are treated
  // alike.
  EXPECT_FALSE(Control<QCheckBox>(&dialog, 1066)->isEnabled());
  EXPECT_TRUE(Control<QPushButton>(&dialog, 1080)->isEnabled());
  // There is no graph yet in this mode, so viewing and saving stay off even with a source chosen.
  EXPECT_FALSE(Control<QPushButton>(&dialog, 1085)->isEnabled());
  EXPECT_FALSE(Control<QPushButton>(&dialog, 1088)->isEnabled());
  Control<QPushButton>(&dialog, 1080)->click();
  Control<QPushButton>(&dialog, 1082)->click();
  EXPECT_EQ(Control<QLineEdit>(&dialog, 1077)->text(), "/data/a.yuv");
  EXPECT_EQ(Control<QLineEdit>(&dialog, 1078)->text(), "/data/b.mp4");
  EXPECT_EQ(Control<QLineEdit>(&dialog, 1081)->text(), "/data/r.csv");
  // The filters are in click order. Only the results file is asked for with a save prompt, the one
  // that takes a suffix, hence a single suffix.
  EXPECT_EQ(prompter.filters, (std::vector<QString>{" Source 1 (*.*)", " Source 2 (*.*)", " CSV File (*.csv)"}));
  EXPECT_EQ(prompter.suffixes, std::vector<QString>{"csv"});
  // Nothing was opened: the task list builds the graphs when it runs.
  host.Session()->Sync();
  EXPECT_TRUE(host.Session()->State().file1.empty());
}

// With auto-build clear, each source goes to the session at once and its path appears only when
// the session has opened it. The test then goes on to the graph buttons that this makes usable.
TEST(AddTaskDialog, WithoutAutoBuildTheMainDialogOpensEachSourceAtOnce) {
  test_support::ScopedRegistry registry;
  RecordingHost host;
  ScriptedPrompter prompter;
  // The two raw files need a size and a format to be opened with, so this is set before the first
  // source is chosen.
  host.sessionPrompter.raw = {64, 48, "YV12 R"};
  CAddTaskDlg dialog(&host, &prompter);
  // Cleared before a source is chosen, since the check box is locked afterwards.
  Control<QCheckBox>(&dialog, 1066)->setChecked(false);
  const QString dist = QString::fromStdString(test_support::TestDataPath("sablemere/small420_dist.yuv"));
  const QString ref = QString::fromStdString(test_support::TestDataPath("sablemere/small420_ref.yuv"));
  prompter.answers = {dist};
  Control<QPushButton>(&dialog, 1079)->click();
  auto* first = Control<QLineEdit>(&dialog, 1077);
  // The path arrives through the event loop after the click has returned, so the field must be
  // waited for.
  ASSERT_TRUE(ProcessUntil([&] { return !first->text().isEmpty(); }));
  EXPECT_EQ(first->text(), dist);
  EXPECT_FALSE(Control<QCheckBox>(&dialog, 1066)->isEnabled());
  for (int id : {1080, 1085, 1088}) EXPECT_TRUE(Control<QPushButton>(&dialog, id)->isEnabled()) << id;
  // The second graph can be viewed only once the second source is open too.
  EXPECT_FALSE(Control<QPushButton>(&dialog, 1086)->isEnabled());

  prompter.answers = {ref};
  Control<QPushButton>(&dialog, 1080)->click();
  auto* second = Control<QLineEdit>(&dialog, 1078);
  ASSERT_TRUE(ProcessUntil([&] { return !second->text().isEmpty(); }));
  EXPECT_EQ(second->text(), ref);
  for (int id : {1086, 1090}) EXPECT_TRUE(Control<QPushButton>(&dialog, id)->isEnabled()) << id;

  Control<QPushButton>(&dialog, 1085)->click();
  Control<QPushButton>(&dialog, 1086)->click();
  EXPECT_EQ(host.graphViews, (std::vector<int>{1, 2}));

  // Raw files have no graph to save: the graph field stays empty.
  test_support::TempDir dir;
  prompter.answers = {QString::fromStdString(dir.File("g.grf"))};
  Control<QPushButton>(&dialog, 1088)->click();
  // The prompt for a graph file comes even for a raw source, so its suffix and filter can be
  // checked here.
  EXPECT_EQ(prompter.suffixes.back(), "grf");
  EXPECT_EQ(prompter.filters.back(), " Graph file (*.grf)");
  host.Session()->Sync();
  // Gives a late answer from the session time to reach the dialog; otherwise the empty field would
  // prove nothing.
  QTest::qWait(20);
  EXPECT_TRUE(Control<QLineEdit>(&dialog, 1087)->text().isEmpty());
}

// A source that fails to open must leave the dialog as it was before the click, so that another
// one can be chosen.
TEST(AddTaskDialog, ASourceThatDoesNotOpenLeavesTheStreamEmpty) {
  test_support::ScopedRegistry registry;
  test_support::TempDir dir;
  std::ofstream(dir.File("x.bin")) << "not a picture";
  RecordingHost host;
  ScriptedPrompter prompter;
  CAddTaskDlg dialog(&host, &prompter);
  Control<QCheckBox>(&dialog, 1066)->setChecked(false);
  prompter.answers = {QString::fromStdString(dir.File("x.bin"))};
  Control<QPushButton>(&dialog, 1079)->click();
  // The wait is for the session's question, because the path field is empty from the start and
  // cannot show that the attempt is over.
  ASSERT_TRUE(ProcessUntil([&] { return !host.sessionPrompter.Messages().empty(); }));
  host.Session()->Sync();
  QTest::qWait(20);
  // The session asked whether to open it as raw data; the answer was No.
  EXPECT_EQ(host.sessionPrompter.Messages()[0], "Can't open file! Open it how RAW data?");
  EXPECT_TRUE(Control<QLineEdit>(&dialog, 1077)->text().isEmpty());
  EXPECT_FALSE(Control<QPushButton>(&dialog, 1080)->isEnabled());
  // Nothing was opened, so the mode is not settled and can still be changed.
  EXPECT_TRUE(Control<QCheckBox>(&dialog, 1066)->isEnabled());
}

TEST(AddTaskDialog, CancelEmptiesTheFirstStream) {
  test_support::ScopedRegistry registry;
  RecordingHost host;
  ScriptedPrompter prompter;
  CAddTaskDlg dialog(&host, &prompter);
  prompter.answers = {"/data/a.yuv"};
  Control<QPushButton>(&dialog, 1079)->click();
  Control<QPushButton>(&dialog, 2)->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  // The task list depends on this: it passes Task() to its model without looking at how the dialog
  // ended.
  EXPECT_TRUE(dialog.Task().firstStream.empty());
}

}  // namespace
