// The task list run through the program: the main dialog over a session
// with the media-graph opener, its "Task list..." menu item, the task list
// loading a file and running it unattended. Statuses and results files are
// those of the same tasks run headless.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "qualitycmp/core/task_runner.h"
#include "qualitycmp/core/tests/session_fixture.h"
#include "qualitycmp/graph/graph_source_opener.h"
#include "qualitycmp/graph/tests/graph_components.h"
#include "qualitycmp/shell/dialogs/task_list_dlg.h"
#include "qualitycmp/shell/dialogs/tests/dialog_fixture.h"
#include "qualitycmp/shell/maindlg/qt_session_prompter.h"
#include "qualitycmp/shell/maindlg/sablemere_dialog_set.h"
#include "qualitycmp/shell/maindlg/sablemere_dlg.h"
#include "tests/support/test_data.h"

namespace {

using namespace dialogs_test;
using test_support::TestDataPath;

// Two plug-in hosts and one set of input files serve both runs; only the folder for the results
// differs, so the CSV files of the two can be compared as text.
class GuiBatch : public testing::Test {
 protected:
  void SetUp() override {
    session_test::StoreRawSettings(64, 48, "YV12 R", ";PSNR;");
    // Each run its own plug-in objects: their averages start afresh.
    for (MetricPluginHost* plugins : {&headlessPlugins_, &programPlugins_})
      plugins->Load(QUALITYCMP_PLUGIN_DIR, [](const std::string& m) { ADD_FAILURE() << m; });
    const std::string ref = TestDataPath("sablemere/small420_ref.yuv");
    std::filesystem::copy_file(ref, dir_.File("cut.yuv"));
    // 64 * 48 * 3 / 2 = 4608 bytes, one 4:2:0 picture of the stored raw size. Cutting them off
    // leaves the second file one picture short.
    std::filesystem::resize_file(dir_.File("cut.yuv"), std::filesystem::file_size(ref) - 64 * 48 * 3 / 2);
    for (const char* run : {"headless", "program"}) std::filesystem::create_directory(dir_.File(run));
  }

  // Raw pairs (one whose second file lacks its last picture) and
  // compressed pairs through the media graphs.
  std::vector<ComparisonTask> Tasks(const std::string& run) const {
    // `run` only picks the folder of the CSV files; row k is the same comparison in both runs. Row
    // 2 of "program" writes program/2.csv.
    const std::string dist = TestDataPath("sablemere/small420_dist.yuv");
    const std::string ref = TestDataPath("sablemere/small420_ref.yuv");
    const std::vector<std::vector<std::string>> rows = {
        {dist, ref, ";PSNR;SSIM;"},
        {dist, dir_.File("cut.yuv"), ";PSNR;"},
        {TestDataPath("mp4_h264_aac.mp4"), TestDataPath("ts_mpeg2_mp2.ts"), ";PSNR;SSIM;"},
        {TestDataPath("mp4_mpeg4_aac.mp4"), TestDataPath("ts_h264_aac.ts"), ";MSE;"}};
    std::vector<ComparisonTask> tasks;
    for (size_t k = 0; k < rows.size(); ++k) {
      ComparisonTask task;
      task.firstStream = rows[k][0];
      task.secondStream = rows[k][1];
      task.csvFile = dir_.File(run + "/" + std::to_string(k) + ".csv");
      task.metrics = rows[k][2];
      tasks.push_back(task);
    }
    return tasks;
  }

  graph_test::RegisteredComponents components_;
  test_support::TempDir dir_;
  MetricPluginHost headlessPlugins_, programPlugins_;
};

TEST_F(GuiBatch, TheTaskListRunsThroughTheProgramLikeTheHeadlessRunner) {
  // Kept outside the block: its statuses and reasons are compared after the session and runner
  // that filled it are gone.
  TaskListModel headless;
  {
    GraphSourceOpener opener;
    session_test::RecordingPrompter answers;
    SablemereSession session(&headlessPlugins_, &answers, &opener);
    for (const auto& task : Tasks("headless")) ASSERT_TRUE(headless.Add(task));
    TaskRunner runner(&session, &headless);
    runner.Start();
    runner.RunToEnd(std::chrono::milliseconds(10));
  }

  ScriptedPrompter prompter;
  QtSessionPrompter sessionPrompter(&prompter);
  sessionPrompter.SetRawParametersAsker(AskRawParameters);
  GraphSourceOpener opener;
  std::vector<std::string> statuses;
  {
    SablemereSession session(&programPlugins_, &sessionPrompter, &opener);
    NoSablemereWindows windows;
    SablemereDialogs dialogs;
    AddSablemereDialogs(&dialogs, QUALITYCMP_PLUGIN_DIR, &prompter);
    CSablemereDlg program(&session, &windows, &prompter, dialogs, QString::fromStdString(dir_.Path()));
    sessionPrompter.SetWindow(&program);
    program.show();
    program.LoadSettings(true);

    ASSERT_TRUE(WriteTaskListFile(dir_.File("tasks.txt"), Tasks("program")));
    prompter.answers = {QString::fromStdString(dir_.File("tasks.txt"))};
    // Stays false when the callback never gets to the run: an ASSERT inside the lambda leaves only
    // the lambda, so the test itself has to check this afterwards.
    bool ran = false;
    // The task list runs modally: drive it once it is up.
    QTimer::singleShot(0, [&] {
      auto* list = dynamic_cast<CTaskListDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(list, nullptr);
      Control<QPushButton>(list, 8)->click();
      // Loading leaves out tasks whose files are missing, so four rows show that the inputs were
      // found.
      ASSERT_EQ(list->Tasks().Count(), 4);
      Control<QPushButton>(list, 1)->click();
      // Up to 240 * 200 = 48000 waits of 5 ms, about 240 seconds; the runner goes on from the
      // events handled meanwhile.
      ran = ProcessUntil([&] { return !list->Running(); }, 240);
      // Copied out before button 2 closes the list; the comparison is made after the program is
      // gone.
      for (const auto& task : list->Tasks().Tasks()) statuses.push_back(task.status);
      Control<QPushButton>(list, 2)->click();
    });
    // Returns only when the modal list is closed, so the timer above had to be queued first and
    // `ran` is settled by the next line.
    program.SystemCommand(CSablemereDlg::kMenuTaskList);
    ASSERT_TRUE(ran);
    // Closed while the main dialog given to SetWindow still exists; it is destroyed at the end of
    // this block.
    sessionPrompter.Close();
  }

  // Row 1 fails, yet no message may come up, as an unattended run would wait on it; the status
  // tells of the failure.
  EXPECT_TRUE(prompter.messages.empty());
  ASSERT_EQ(statuses.size(), 4u);
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(statuses[row], headless.Cell(row, 6)) << "row " << row << ": " << headless.Task(row).reason;
    const std::string name = std::to_string(row) + ".csv";
    EXPECT_EQ(session_test::ReadText(dir_.File("program/" + name)), session_test::ReadText(dir_.File("headless/" + name)))
        << name;
  }
  EXPECT_EQ(statuses, (std::vector<std::string>{"OK", "Failed", "OK", "OK"}));
  EXPECT_EQ(session_test::ResultRows(dir_.File("program/2.csv")).size(), 50u);
}

}  // namespace
