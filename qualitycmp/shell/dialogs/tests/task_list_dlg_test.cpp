// The task-list dialog: its list, keys and buttons, and the runner it drives
// over the session, against the same tasks run headless.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "qualitycmp/core/task_runner.h"
#include "qualitycmp/core/tests/session_fixture.h"
#include "qualitycmp/shell/dialogs/add_task_dlg.h"
#include "qualitycmp/shell/dialogs/task_list_dlg.h"
#include "qualitycmp/shell/dialogs/tests/dialog_fixture.h"
#include "tests/support/test_data.h"

namespace {

using namespace dialogs_test;

// Sets the four fields a user supplies and leaves the rest at their defaults, as in a task not yet
// run; without a fourth argument only PSNR is asked for.
ComparisonTask MakeTask(const std::string& first, const std::string& second, const std::string& csv,
                        const std::string& metrics = ";PSNR;") {
  ComparisonTask task;
  task.firstStream = first;
  task.secondStream = second;
  task.csvFile = csv;
  task.metrics = metrics;
  return task;
}

// Loads `tasks` into the dialog through its Load button.
void LoadTasks(CTaskListDlg& dialog, ScriptedPrompter& prompter, const test_support::TempDir& dir,
               const std::vector<ComparisonTask>& tasks) {
  ASSERT_TRUE(WriteTaskListFile(dir.File("tasks.txt"), tasks));
  // Queued after any answers still waiting; the click below takes the front one, so the queue has
  // to be empty on entry for this file to be the one loaded.
  prompter.answers.push_back(QString::fromStdString(dir.File("tasks.txt")));
  Control<QPushButton>(&dialog, 8)->click();
}

// The one-byte file is never compared as video; it exists because loading leaves out a task whose
// stream file is missing. The CSV name carries the row number, 0.csv, 1.csv and so on, by which
// the tests tell which rows are left.
std::vector<ComparisonTask> PlaceholderTasks(const test_support::TempDir& dir, int count) {
  std::ofstream(dir.File("a.yuv")) << "x";
  std::vector<ComparisonTask> tasks;
  for (int k = 0; k < count; ++k)
    tasks.push_back(MakeTask(dir.File("a.yuv"), dir.File("a.yuv"), dir.File(std::to_string(k) + ".csv")));
  return tasks;
}

std::string Cell(CTaskListDlg& dialog, int row, int column) {
  QTableWidgetItem* item = Control<QTableWidget>(&dialog, 1058)->item(row, column);
  return item ? item->text().toStdString() : "<no item>";
}

std::string Status(CTaskListDlg& dialog, int row) { return Cell(dialog, row, 6); }

TEST(TaskListDialog, OpensWithItsColumnsAndTheMainDialogsVisualisation) {
  test_support::ScopedRegistry registry;
  RecordingHost host;
  // Set before the dialog is made, which takes its combo's first selection from the host.
  host.visualisation = SablemereSession::kComparison;
  ScriptedPrompter prompter;
  CTaskListDlg dialog(&host, &prompter);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Task List");
  auto* list = Control<QTableWidget>(&dialog, 1058);
  const std::vector<std::pair<QString, int>> columns = {{"First stream", 100}, {"Second stream", 100},
                                                        {"CSV file", 100},     {"Metrics", 100},
                                                        {"First graph", 100},  {"Second graph", 100},
                                                        {"Status", 60},        {"Reason", 300}};
  ASSERT_EQ(list->columnCount(), 8);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(list->horizontalHeaderItem(k)->text(), columns[k].first);
    EXPECT_EQ(list->columnWidth(k), columns[k].second);
  }
  auto* combo = Control<QComboBox>(&dialog, 1085);
  EXPECT_EQ(combo->count(), 4);
  EXPECT_EQ(combo->itemText(1), "No result window");
  EXPECT_EQ(combo->currentIndex(), SablemereSession::kComparison);
  EXPECT_TRUE(Control<QPushButton>(&dialog, 1)->isVisible());
  EXPECT_FALSE(Control<QPushButton>(&dialog, 6)->isVisible());

  // Another visualisation goes straight to the main dialog.
  combo->setCurrentIndex(1);
  // setCurrentIndex does not emit activated, which Qt keeps for the user's own choice, so the test
  // emits it; the host then records the mode.
  emit combo->activated(1);
  EXPECT_EQ(host.visualisation, 1);

  // Run with nothing to run stays idle.
  Control<QPushButton>(&dialog, 1)->click();
  EXPECT_FALSE(dialog.Running());
  EXPECT_FALSE(Control<QPushButton>(&dialog, 6)->isVisible());
}

// A mark of -1 means no current row, before or after the key. `left` is the number of rows that
// remain.
struct DeleteCase {
  std::string name;
  int rows, mark;
  int left, newMark;
};

class TaskListDeleteKeyPress : public testing::TestWithParam<DeleteCase> {};

TEST_P(TaskListDeleteKeyPress, DeletesTheMarkedRowAndMarksTheNext) {
  const DeleteCase& c = GetParam();
  test_support::ScopedRegistry registry;
  test_support::TempDir dir;
  RecordingHost host;
  ScriptedPrompter prompter;
  CTaskListDlg dialog(&host, &prompter);
  dialog.show();
  LoadTasks(dialog, prompter, dir, PlaceholderTasks(dir, c.rows));
  auto* list = Control<QTableWidget>(&dialog, 1058);
  ASSERT_EQ(list->rowCount(), c.rows);
  list->setCurrentCell(c.mark, 0);
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(list->rowCount(), c.left);
  EXPECT_EQ(dialog.Tasks().Count(), c.left);
  // The mark stays on the same index while a row is there, else it goes to the new last one: of 3
  // rows, deleting 2 marks 1 and deleting 0 marks 0; an emptied list has -1.
  EXPECT_EQ(list->currentRow(), c.newMark);
  // The row after the deleted one moved up into its place.
  if (c.mark >= 0 && c.mark < c.left) {
    // Reached only when a row followed the deleted one: with 3 rows and mark 0, row 0 now shows
    // 1.csv.
    EXPECT_EQ(list->item(c.mark, 2)->text().toStdString(), dir.File(std::to_string(c.mark + 1) + ".csv"));
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, TaskListDeleteKeyPress,
                         testing::Values(DeleteCase{"LastRowSelectsTheNewLast", 3, 2, 2, 1},
                                         DeleteCase{"FirstRowSelectsTheNextOne", 3, 0, 2, 0},
                                         DeleteCase{"OnlyRowLeavesAnEmptyList", 1, 0, 0, -1},
                                         DeleteCase{"NoMarkDeletesNothing", 2, -1, 2, -1}),
                         [](const auto& info) { return info.param.name; });

TEST(TaskListDialog, DelAndClearButtonsRemoveRows) {
  test_support::ScopedRegistry registry;
  test_support::TempDir dir;
  RecordingHost host;
  ScriptedPrompter prompter;
  CTaskListDlg dialog(&host, &prompter);
  LoadTasks(dialog, prompter, dir, PlaceholderTasks(dir, 3));
  auto* list = Control<QTableWidget>(&dialog, 1058);
  list->setCurrentCell(1, 0);
  Control<QPushButton>(&dialog, 4)->click();
  ASSERT_EQ(list->rowCount(), 2);
  EXPECT_EQ(list->item(1, 2)->text().toStdString(), dir.File("2.csv"));
  Control<QPushButton>(&dialog, 5)->click();
  EXPECT_EQ(list->rowCount(), 0);
}

TEST(TaskListDialog, SavesAndLoadsTheTaskListFile) {
  test_support::ScopedRegistry registry;
  test_support::TempDir dir;
  RecordingHost host;
  ScriptedPrompter prompter;
  CTaskListDlg dialog(&host, &prompter);
  // An empty list is not saved: no file is asked for.
  Control<QPushButton>(&dialog, 7)->click();
  EXPECT_TRUE(prompter.filters.empty());

  std::vector<ComparisonTask> tasks = PlaceholderTasks(dir, 2);
  // gone.yuv is never created, which makes this the task that loading has to drop.
  tasks.push_back(MakeTask(dir.File("a.yuv"), dir.File("gone.yuv"), dir.File("x.csv")));
  LoadTasks(dialog, prompter, dir, tasks);
  EXPECT_EQ(prompter.filters.back(), " TXT File (*.txt)");
  // The task naming a missing file is left out without a word.
  EXPECT_EQ(dialog.Tasks().Count(), 2);
  EXPECT_TRUE(prompter.messages.empty());

  // Replaces the queue rather than adding to it, so the next file question gets this name.
  prompter.answers = {QString::fromStdString(dir.File("saved.txt"))};
  Control<QPushButton>(&dialog, 7)->click();
  EXPECT_EQ(prompter.suffixes.back(), "txt");
  EXPECT_EQ(session_test::ReadText(dir.File("saved.txt")), TaskListText({tasks[0], tasks[1]}));

  // A file that cannot be written is said so.
  prompter.answers = {QString::fromStdString(dir.File("no/such/folder.txt"))};
  Control<QPushButton>(&dialog, 7)->click();
  // Exactly one message in the whole test: the earlier load and save raised none.
  ASSERT_EQ(prompter.messages.size(), 1u);
  EXPECT_EQ(prompter.messages[0].first, "Can't save file!");
  EXPECT_EQ(prompter.icons[0], MessageIcon::kError);
}

TEST(TaskListDialog, AddAppendsOnlyAWholeTaskFromTheAddTaskDialog) {
  test_support::ScopedRegistry registry;
  RecordingHost host;
  ScriptedPrompter prompter;
  CTaskListDlg dialog(&host, &prompter);
  // The add-task dialog runs modally: answer it once it is up.
  auto answer = [&](bool ok) {
    // Queued before button 3 is clicked, as that click returns only when the add-task dialog
    // closes; the timer then fires inside its event loop.
    QTimer::singleShot(0, [&prompter, ok] {
      auto* add = dynamic_cast<CAddTaskDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(add, nullptr);
      prompter.answers = {"/data/a.yuv", "/data/b.yuv", "/data/r.csv"};
      // The three buttons ask for the first stream, the second stream and the CSV file in this
      // order, each taking the front answer.
      for (int id : {1079, 1080, 1082}) Control<QPushButton>(add, id)->click();
      Control<QPushButton>(add, ok ? 1 : 2)->click();
    });
    Control<QPushButton>(&dialog, 3)->click();
  };
  // Cancelled with all three paths filled in, so it is the button and not a gap in the task that
  // keeps it out.
  answer(false);
  EXPECT_EQ(dialog.Tasks().Count(), 0);
  answer(true);
  ASSERT_EQ(dialog.Tasks().Count(), 1);
  auto* list = Control<QTableWidget>(&dialog, 1058);
  EXPECT_EQ(list->item(0, 0)->text(), "/data/a.yuv");
  EXPECT_EQ(list->item(0, 3)->text(), ";PSNR;");
  EXPECT_EQ(list->item(0, 6)->text(), "");
}

// The raw tasks of the headless runner: two whole pairs and one whose second
// file lacks its last picture.
class TaskListBatch : public testing::Test {
 protected:
  void SetUp() override {
    session_test::StoreRawSettings(64, 48, "YV12 R", ";PSNR;");
    const std::string cut = dir_.File("cut.yuv");
    std::filesystem::copy_file(ref_, cut);
    // Takes off 64 * 48 * 3 / 2 = 4608 bytes, one 4:2:0 picture; the reason checked later says the
    // file ended after 199 of them.
    std::filesystem::resize_file(cut, std::filesystem::file_size(ref_) - 64 * 48 * 3 / 2);
    for (const char* run : {"headless", "dialog"}) std::filesystem::create_directory(dir_.File(run));
  }

  // Both runs read the same streams; `run` only names the folder of the results. The order
  // matters: the tests below count on row 0 passing and row 2 failing.
  std::vector<ComparisonTask> Tasks(const std::string& run) const {
    return {MakeTask(dist_, ref_, dir_.File(run + "/1.csv"), ";PSNR;SSIM;"),
            MakeTask(ref_, dist_, dir_.File(run + "/2.csv"), ";MSE;"),
            MakeTask(dist_, dir_.File("cut.yuv"), dir_.File(run + "/3.csv"))};
  }

  // First member, so the private registry is in place before SetUp stores the raw settings, and it
  // goes last.
  test_support::ScopedRegistry registry_;
  test_support::TempDir dir_;
  const std::string dist_ = test_support::TestDataPath("sablemere/small420_dist.yuv");
  const std::string ref_ = test_support::TestDataPath("sablemere/small420_ref.yuv");
};

TEST_F(TaskListBatch, RunsUnattendedLikeTheHeadlessRunner) {
  TaskListModel headless;
  {
    // A host of its own, so its plug-ins' averages do not run on into the dialog's.
    RecordingHost host;
    for (const auto& task : Tasks("headless")) ASSERT_TRUE(headless.Add(task));
    TaskRunner runner(host.Session(), &headless);
    runner.Start();
    runner.RunToEnd(std::chrono::milliseconds(10));
  }

  RecordingHost host;
  ScriptedPrompter prompter;
  CTaskListDlg dialog(&host, &prompter);
  dialog.show();
  LoadTasks(dialog, prompter, dir_, Tasks("dialog"));
  Control<QPushButton>(&dialog, 1)->click();
  // The click only starts the run and returns; the tasks go on as ProcessUntil handles events. The
  // checks up to there see the dialog as it is while running, with no event loop in between.
  ASSERT_TRUE(dialog.Running());
  EXPECT_FALSE(Control<QPushButton>(&dialog, 1)->isVisible());
  EXPECT_TRUE(Control<QPushButton>(&dialog, 6)->isVisible());
  EXPECT_FALSE(Control<QComboBox>(&dialog, 1085)->isEnabled());
  // What could change the list is shut off while the runner works on it: add, delete, clear and
  // load.
  for (int id : {3, 4, 5, 8}) EXPECT_FALSE(Control<QPushButton>(&dialog, id)->isEnabled()) << id;
  ASSERT_TRUE(ProcessUntil([&] { return !dialog.Running(); }, 120));

  EXPECT_TRUE(Control<QPushButton>(&dialog, 1)->isVisible());
  EXPECT_FALSE(Control<QPushButton>(&dialog, 6)->isVisible());
  EXPECT_TRUE(Control<QComboBox>(&dialog, 1085)->isEnabled());
  EXPECT_TRUE(host.sessionPrompter.Messages().empty());
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(Status(dialog, row), headless.Cell(row, 6)) << row;
    // CSV files count from 1 and rows from 0: row 2 belongs to 3.csv.
    const std::string name = std::to_string(row + 1) + ".csv";
    EXPECT_EQ(session_test::ReadText(dir_.File("dialog/" + name)), session_test::ReadText(dir_.File("headless/" + name)))
        << name;
  }
  EXPECT_EQ(Status(dialog, 0), "OK");
  EXPECT_EQ(Status(dialog, 2), "Failed");
  // A failed task says why on its row.
  EXPECT_EQ(Control<QTableWidget>(&dialog, 1058)->horizontalHeaderItem(7)->text(), "Reason");
  EXPECT_EQ(Cell(dialog, 0, 7), "");
  EXPECT_EQ(Cell(dialog, 2, 7), headless.Task(2).reason);
  EXPECT_NE(Cell(dialog, 2, 7).find("ended after 199 pictures"), std::string::npos) << Cell(dialog, 2, 7);
  // Each recorded path replaces the one before, so after the run the last task's second stream is
  // left.
  EXPECT_EQ(host.secondPathFolder, dir_.File("cut.yuv"));
}

TEST_F(TaskListBatch, StopKeepsTheStatusesAndCloseWhileRunningStopsTheRun) {
  RecordingHost host;
  ScriptedPrompter prompter;
  // On the heap, so that the dialog can be destroyed before the host's session is looked at.
  auto dialog = std::make_unique<CTaskListDlg>(&host, &prompter);
  dialog->show();
  LoadTasks(*dialog, prompter, dir_, Tasks("dialog"));
  Control<QPushButton>(dialog.get(), 1)->click();
  ASSERT_TRUE(ProcessUntil([&] { return Status(*dialog, 0) == "OK"; }, 120));
  // Stopped once row 0 is finished, before the list is through; the finished status has to survive
  // the stop.
  Control<QPushButton>(dialog.get(), 6)->click();
  EXPECT_FALSE(dialog->Running());
  EXPECT_TRUE(Control<QPushButton>(dialog.get(), 1)->isVisible());
  EXPECT_EQ(Status(*dialog, 0), "OK");

  // Run again: the finished row is skipped; Close in the middle of the next.
  Control<QPushButton>(dialog.get(), 1)->click();
  // "Runing" is the status text as the list shows it, and the comparison needs this spelling. Row
  // 0 is already OK, so the second run goes on at row 1.
  ASSERT_TRUE(ProcessUntil([&] { return Status(*dialog, 1) == "Runing"; }, 60));
  Control<QPushButton>(dialog.get(), 2)->click();
  EXPECT_FALSE(dialog->Running());
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(Status(*dialog, 0), "OK");
  // Closing neither finishes nor fails the row, so its text is left as it was.
  EXPECT_EQ(Status(*dialog, 1), "Runing");
  dialog.reset();
  // The comparison under way was paused, and the status of its row stays.
  host.Session()->Sync();
  EXPECT_TRUE(host.Session()->State().held);
}

}  // namespace
