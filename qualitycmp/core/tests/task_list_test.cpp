// The task list, its file and the unattended runner.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "qualitycmp/core/task_list.h"
#include "qualitycmp/core/task_runner.h"
#include "qualitycmp/core/tests/session_fixture.h"
#include "tests/support/decimal_comma.h"
#include "tests/support/test_data.h"

namespace {

using namespace session_test;

// Follows comparison tasks from their text form to a finished run. The file tests write and read
// lists of six lines per task, where reading drops incomplete tasks but goes on with the rest. The
// model tests cover adding, deleting and the cell texts. The runner tests store settings in a
// ScopedRegistry, fill a TaskListModel, connect plug-ins, prompter, session and runner, then call
// Start and RunToEnd; they judge the run by the status cells and the results files.
ComparisonTask MakeTask(const std::string& first, const std::string& second, const std::string& csv,
                        const std::string& metrics = ";PSNR;") {
  ComparisonTask t;
  t.firstStream = first;
  t.secondStream = second;
  t.csvFile = csv;
  t.metrics = metrics;
  return t;
}

// The lines are first stream, second stream, results file, metrics, first graph and second graph.
// A graph that is not set is written as a single space, so the line is never empty.
TEST(TaskListFile, OneTaskWithoutGraphsIsSixLinesWithoutAFinalLineEnd) {
  EXPECT_EQ(TaskListText({MakeTask("a.yuv", "b.yuv", "r.csv", ";PSNR;SSIM;")}),
            "a.yuv\nb.yuv\nr.csv\n;PSNR;SSIM;\n \n ");
}

// A task list holds names, never formatted numbers: a user's decimal comma
// changes nothing in it.
TEST(TaskListFile, IsWrittenAlikeUnderADecimalCommaLocale) {
  test_support::TempDir dir;
  const std::vector<ComparisonTask> tasks = {MakeTask("clip 1.5.yuv", "ref 2,5.yuv", "r 0.25.csv", ";PSNR;")};
  test_support::DecimalCommaNumbers commas;
  // Without this check the test would pass on a machine where the comma locale could not be set,
  // and prove nothing.
  ASSERT_TRUE(commas.Active()) << commas.Why();
  ASSERT_TRUE(WriteTaskListFile(dir.File("t.txt"), tasks));
  EXPECT_EQ(ReadText(dir.File("t.txt")), "clip 1.5.yuv\nref 2,5.yuv\nr 0.25.csv\n;PSNR;\n \n ");
}

TEST(TaskListFile, RoundTripsLongPathsWholeAndReadsCrLf) {
  test_support::TempDir dir;
  // Longer than any fixed path buffer: three folders of 120 characters.
  std::string folder = dir.Path();
  // The length is spread over three folders because common file systems limit a single name to 255
  // bytes.
  for (char c : {'d', 'e', 'f'}) folder += "/" + std::string(120, c);
  std::filesystem::create_directories(folder);
  const std::string longName = folder + "/a.yuv";
  // Both streams have to exist, since reading skips a task whose stream is missing. The temporary
  // ofstream closes at the end of the statement, so the file is complete before it is used.
  std::ofstream(longName) << "x";
  std::ofstream(dir.File("b.yuv")) << "x";
  std::vector<ComparisonTask> tasks = {MakeTask(longName, dir.File("b.yuv"), dir.File("r.csv")),
                                       MakeTask(dir.File("b.yuv"), longName, dir.File("s.csv"), ";MSE;SSIM;")};
  // Only this one graph is set. The others are stored as a single space and have to come back as
  // empty strings, not as a space.
  tasks[1].firstGraph = "g.grf";
  ASSERT_TRUE(WriteTaskListFile(dir.File("t.txt"), tasks));
  TaskListLoad load = ReadTaskListFile(dir.File("t.txt"));
  ASSERT_EQ(load.tasks.size(), 2u);
  EXPECT_EQ(load.tasks[0].firstStream, longName);
  EXPECT_EQ(load.tasks[1].metrics, ";MSE;SSIM;");
  EXPECT_EQ(load.tasks[1].firstGraph, "g.grf");
  EXPECT_EQ(load.tasks[0].firstGraph, "");
  // The same file with CR LF line ends.
  std::string text = TaskListText(tasks), crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // Binary mode keeps the line ends as built; text mode on Windows would turn each "\r\n" into
  // "\r\r\n".
  std::ofstream(dir.File("crlf.txt"), std::ios::binary) << crlf;
  load = ReadTaskListFile(dir.File("crlf.txt"));
  ASSERT_EQ(load.tasks.size(), 2u);
  EXPECT_EQ(load.tasks[1].secondStream, longName);
  EXPECT_EQ(load.tasks[1].secondGraph, "");
}

// The two counts need not add up to the tasks in the text: an empty first line ends the list, and
// what follows is neither accepted nor skipped.
struct LoadCase {
  std::string name;
  std::string text;  // $ is the test folder
  size_t accepted, skipped;
};

class TaskListLoadFile : public testing::TestWithParam<LoadCase> {};

TEST_P(TaskListLoadFile, TakesOnlyWholeTasksAndSaysWhichItSkipped) {
  test_support::TempDir dir;
  std::ofstream(dir.File("a.yuv")) << "x";
  std::string text = GetParam().text;
  // Each search starts again from the beginning and the loop ends when no $ is left, so it relies
  // on a folder path that contains none.
  for (size_t at; (at = text.find('$')) != std::string::npos;) text.replace(at, 1, dir.Path());
  std::ofstream(dir.File("t.txt"), std::ios::binary) << text;
  const TaskListLoad load = ReadTaskListFile(dir.File("t.txt"));
  EXPECT_EQ(load.tasks.size(), GetParam().accepted);
  EXPECT_EQ(load.skipped.size(), GetParam().skipped);
  // A skipped task is not a file error; error is kept for a list that cannot be read at all.
  EXPECT_TRUE(load.error.empty());
}

// In the first case the middle one of three tasks is dropped and the third is still read, so a bad
// task must not shift the lines after it. Two lines left of a cut task count as one skipped task.
// The binary text passes its length of 5, because the string would otherwise end at its zero byte.
INSTANTIATE_TEST_SUITE_P(
    Files, TaskListLoadFile,
    testing::Values(LoadCase{"SecondTaskNamesAMissingStream",
                             "$/a.yuv\n$/a.yuv\nr.csv\n;PSNR;\n \n \n$/a.yuv\n$/gone.yuv\nr.csv\n;PSNR;\n \n \n"
                             "$/a.yuv\n$/a.yuv\ns.csv\n;MSE;\n \n ",
                             2, 1},
                    LoadCase{"NoMetric", "$/a.yuv\n$/a.yuv\nr.csv\n;\n \n ", 0, 1},
                    LoadCase{"NoResultsFile", "$/a.yuv\n$/a.yuv\n\n;PSNR;\n \n ", 0, 1},
                    LoadCase{"CutInTheMiddle", "$/a.yuv\n$/a.yuv", 0, 1},
                    LoadCase{"EmptyFirstLineEnds", "\n$/a.yuv\n$/a.yuv\nr.csv\n;PSNR;\n \n ", 0, 0},
                    LoadCase{"Binary", std::string("\x01\x00\xff\n\x02", 5), 0, 1}),
    [](const auto& info) { return info.param.name; });

TEST(TaskListFile, UnreadableAndUnwritablePlacesAreReported) {
  EXPECT_FALSE(ReadTaskListFile("/nonexistent/t.txt").error.empty());
  EXPECT_FALSE(WriteTaskListFile("/nonexistent/folder/t.txt", {MakeTask("a", "b", "c")}));
  test_support::TempDir dir;
  // On some platforms a folder opens like a file and only the reading fails, so a successful open
  // is not enough to go by.
  EXPECT_FALSE(ReadTaskListFile(dir.Path()).error.empty());
}

TEST(TaskListModel, AddsOnlyWholeTasks) {
  TaskListModel model;
  EXPECT_FALSE(model.Add(MakeTask("", "b", "c")));
  EXPECT_FALSE(model.Add(MakeTask("a", "b", "")));
  EXPECT_FALSE(model.Add(MakeTask("a", "b", "c", ";;")));
  // Metric names are not held against the plug-in list here: ";X;" is enough, while ";;" above
  // names nothing and is refused.
  ComparisonTask done = MakeTask("a", "b", "c", ";X;");
  done.status = kTaskOk;
  EXPECT_TRUE(model.Add(done));
  // Column 6 is the status. Add clears the kTaskOk that came with the task, so a finished task
  // that is added again starts as not yet run.
  EXPECT_EQ(model.Cell(0, 6), "");
  EXPECT_EQ(model.Cell(0, 3), ";X;");
  EXPECT_STREQ(TaskListModel::Titles()[6], "Status");
}

// mark is the row to delete and newMark the row marked afterwards, with -1 for none. Deleting row
// 2 of 3 moves the mark to 1, the new last row; deleting row 0 leaves it at 0, where the next task
// has moved up.
struct DeleteKeyCase {
  std::string name;
  int rows, mark;
  int newMark;
  int left;
};

class TaskListDeleteKey : public testing::TestWithParam<DeleteKeyCase> {};

TEST_P(TaskListDeleteKey, DeletesTheMarkedRowAndKeepsAMark) {
  TaskListModel model;
  for (int k = 0; k < GetParam().rows; ++k) model.Add(MakeTask("a" + std::to_string(k), "b", "c"));
  EXPECT_EQ(model.DeleteKey(GetParam().mark), GetParam().newMark);
  EXPECT_EQ(model.Count(), GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(Rows, TaskListDeleteKey,
                         testing::Values(DeleteKeyCase{"LastRowSelectsTheNewLast", 3, 2, 1, 2},
                                         DeleteKeyCase{"FirstRowKeepsTheMark", 3, 0, 0, 2},
                                         DeleteKeyCase{"OnlyRowLeavesNoMark", 1, 0, -1, 0},
                                         DeleteKeyCase{"NoMarkDeletesNothing", 2, -1, -1, 2}),
                         [](const auto& info) { return info.param.name; });

// Four tasks: two whole pairs, one whose second file lacks its last
// picture, one whose results file cannot be created.
TEST(TaskRunner, RunsTheListUnattendedAndFailsWhatIsNotWhole) {
  test_support::ScopedRegistry registry;
  test_support::TempDir dir;
  StoreRawSettings(64, 48, "YV12 R", ";PSNR;");
  const std::string dist = test_support::TestDataPath("sablemere/small420_dist.yuv");
  const std::string ref = test_support::TestDataPath("sablemere/small420_ref.yuv");
  const std::string cut = dir.File("cut.yuv");
  std::filesystem::copy_file(ref, cut);
  // A YV12 picture of 64 by 48 takes 64 * 48 * 3 / 2 = 4608 bytes, so exactly one picture is cut
  // off and 199 of 200 remain.
  std::filesystem::resize_file(cut, std::filesystem::file_size(ref) - 64 * 48 * 3 / 2);
  // A path below a plain file cannot be created whatever rights the user has, which makes the
  // fourth task fail reliably. Add accepts it all the same, because it does not try the path.
  std::ofstream(dir.File("plain")) << "a file, not a folder";

  TaskListModel model;
  ASSERT_TRUE(model.Add(MakeTask(dist, ref, dir.File("1.csv"), ";PSNR;SSIM;")));
  ASSERT_TRUE(model.Add(MakeTask(ref, dist, dir.File("2.csv"), ";MSE;")));
  ASSERT_TRUE(model.Add(MakeTask(dist, cut, dir.File("3.csv"))));
  ASSERT_TRUE(model.Add(MakeTask(dist, ref, dir.File("plain/4.csv"))));

  MetricPluginHost plugins;
  plugins.Load(QUALITYCMP_PLUGIN_DIR, [](const std::string& m) { ADD_FAILURE() << m; });
  RecordingPrompter prompter;
  // The session keeps pointers to the plug-ins and the prompter, and the runner to the session and
  // the model. Declared in this order, each is destroyed before what it points to.
  SablemereSession session(&plugins, &prompter);
  TaskRunner runner(&session, &model);
  runner.Start();
  runner.RunToEnd(std::chrono::milliseconds(10));

  EXPECT_EQ(model.Cell(0, 6), "OK") << model.Task(0).reason;
  EXPECT_EQ(model.Cell(1, 6), "OK") << model.Task(1).reason;
  EXPECT_EQ(model.Cell(2, 6), "Failed");
  EXPECT_EQ(model.Cell(3, 6), "Failed");
  EXPECT_FALSE(model.Task(3).reason.empty());
  // Two tasks failed, yet nothing was asked or shown: an unattended run leaves its reasons in the
  // tasks.
  EXPECT_TRUE(prompter.Messages().empty());
  EXPECT_EQ(ResultRows(dir.File("1.csv")).size(), 200u);
  // The widths fit two picture numbers and eight columns per metric: 2 + 2 * 8 = 18 here, 2 + 8 =
  // 10 for the single metric of the second task.
  EXPECT_EQ(ResultRows(dir.File("1.csv"))[0].size(), 18u);
  EXPECT_EQ(ResultRows(dir.File("2.csv")).size(), 200u);
  EXPECT_EQ(ResultRows(dir.File("2.csv"))[0].size(), 10u);
  EXPECT_TRUE(WarningLines(dir.File("1.csv")).empty());
  // A failed task keeps what it measured: 199 rows for the whole pairs, and one warning line.
  EXPECT_EQ(ResultRows(dir.File("3.csv")).size(), 199u);
  EXPECT_EQ(WarningLines(dir.File("3.csv")).size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir.File("plain/4.csv")));

  // A second run skips every finished task.
  const auto written = std::filesystem::last_write_time(dir.File("1.csv"));
  runner.Start();
  runner.RunToEnd(std::chrono::milliseconds(10));
  // The write time also gives away a rewrite with the same contents, which comparing the rows
  // would miss.
  EXPECT_EQ(std::filesystem::last_write_time(dir.File("1.csv")), written);
  EXPECT_EQ(model.Cell(2, 6), "Failed");
}

// A task measures its own metrics without indexing; the settings the user
// stored are the same after the list as before it.
TEST(TaskRunner, ATasksSettingsApplyToItsRunAndTheStoredOnesStay) {
  test_support::ScopedRegistry registry;
  test_support::TempDir dir;
  SablemereSettings user;
  user.mediaType = "YV12 R";
  user.metrics = ";PSNR;";
  user.indexingMpeg = true;
  user.visualisationMode = 3;
  // Three calls are needed because each stores its own part: the dialog's values, the
  // visualisation mode with the window state, and the picture size.
  ASSERT_TRUE(SaveSettings(user));
  ASSERT_TRUE(SaveWindowState(user));
  ASSERT_TRUE(StoreRawSize(64, 48));
  const std::string dist = test_support::TestDataPath("sablemere/small420_dist.yuv");
  const std::string ref = test_support::TestDataPath("sablemere/small420_ref.yuv");
  TaskListModel model;
  ASSERT_TRUE(model.Add(MakeTask(dist, ref, dir.File("1.csv"), ";MSE;SSIM;")));
  ASSERT_TRUE(model.Add(MakeTask(ref, dist, dir.File("2.csv"), ";MSE;")));

  MetricPluginHost plugins;
  plugins.Load(QUALITYCMP_PLUGIN_DIR, [](const std::string& m) { ADD_FAILURE() << m; });
  RecordingPrompter prompter;
  SablemereSession session(&plugins, &prompter);
  TaskRunner runner(&session, &model);
  runner.Start();
  runner.RunToEnd(std::chrono::milliseconds(10));

  EXPECT_EQ(model.Cell(0, 6), "OK") << model.Task(0).reason;
  EXPECT_EQ(model.Cell(1, 6), "OK") << model.Task(1).reason;
  std::istringstream header(ReadText(dir.File("1.csv")));
  std::string line;
  // getline overwrites line each time, so the fourth line of the file is what remains.
  for (int k = 0; k < 4; ++k) std::getline(header, line);
  // The task's metrics, in the order of the plug-in list.
  EXPECT_EQ(line, "Metrics: SSIM      |     MSE      |     ");
  // Ten columns mean MSE alone, so the two metrics of the first task did not carry over into the
  // second.
  EXPECT_EQ(ResultRows(dir.File("2.csv"))[0].size(), 10u);
  SablemereSettings after;
  ASSERT_TRUE(LoadSablemereSettings(&after));
  EXPECT_EQ(after.metrics, ";PSNR;");
  EXPECT_TRUE(after.indexingMpeg);
  EXPECT_EQ(after.visualisationMode, 3);
  EXPECT_EQ(after.mediaType, "YV12 R");
}

}  // namespace
