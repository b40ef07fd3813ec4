/*
 * Keeps the rows of the task list and turns them into the six-line-per-task text and back. A row
 * added by hand is checked on its texts alone, while one read from a file must also name two
 * streams that exist as regular files. Reading touches no model: it returns the accepted tasks
 * beside a reason for each one left out. Status and reason are not written, so tasks read back
 * start with both empty.
 */
#include "qualitycmp/core/task_list.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "mainprog/backend/text_file.h"
#include "platform/file/file.h"

namespace {

// A task list is a few kilobytes; a bigger file is not one.
constexpr int64_t kMaxTaskListBytes = 16 << 20;

// A metrics text of two characters or fewer counts as no metric selected; ReadTaskListFile applies
// the same limit.
bool Acceptable(const ComparisonTask& t) {
  return !t.firstStream.empty() && !t.secondStream.empty() && !t.csvFile.empty() && t.metrics.size() > 2;
}

// A lone space stands for no graph, and ReadTaskListFile turns it back into an empty name.
std::string GraphLine(const std::string& graph) { return graph.empty() ? " " : graph; }

}  // namespace

const std::array<const char*, TaskListModel::kColumns>& TaskListModel::Titles() {
  static const std::array<const char*, kColumns> titles = {"First stream", "Second stream", "CSV file", "Metrics",
                                                           "First graph",  "Second graph",  "Status",
                                                           "Reason"};
  return titles;
}

bool TaskListModel::Add(const ComparisonTask& task) {
  if (!Acceptable(task)) return false;
  tasks_.push_back(task);
  // A finished task added again starts without its old result; the task runner would otherwise
  // skip it.
  tasks_.back().status.clear();
  tasks_.back().reason.clear();
  return true;
}

void TaskListModel::Delete(int mark) {
  if (mark >= 0 && mark < Count()) tasks_.erase(tasks_.begin() + mark);
}

// With three rows, mark 2 deletes the last one and gives 1; with a single row, mark 0 gives -1. A
// mark past the end deletes nothing and comes back as the last row.
int TaskListModel::DeleteKey(int mark) {
  if (mark < 0 || mark >= Count()) return mark < 0 ? -1 : std::min(mark, Count() - 1);
  Delete(mark);
  return std::min(mark, Count() - 1);
}

// The cases follow the order of Titles(), so the two change together. The row must lie in 0 to
// Count() - 1.
std::string TaskListModel::Cell(int row, int column) const {
  const ComparisonTask& t = Task(row);
  switch (column) {
    case 0: return t.firstStream;
    case 1: return t.secondStream;
    case 2: return t.csvFile;
    case 3: return t.metrics;
    case 4: return t.firstGraph;
    case 5: return t.secondGraph;
    case 6: return t.status;
    case 7: return t.reason;
    default: return {};
  }
}

std::string TaskListText(const std::vector<ComparisonTask>& tasks) {
  std::string text;
  for (const auto& t : tasks) {
    for (const std::string* line : {&t.firstStream, &t.secondStream, &t.csvFile, &t.metrics})
      text += *line + "\n";
    text += GraphLine(t.firstGraph) + "\n" + GraphLine(t.secondGraph) + "\n";
  }
  if (!text.empty()) text.pop_back();
  return text;
}

// An empty list is refused before the file is touched, so an existing file stays as it is.
bool WriteTaskListFile(const std::string& path, const std::vector<ComparisonTask>& tasks) {
  return !tasks.empty() && WriteTextFileReplacing(path, TaskListText(tasks));
}

TaskListLoad ReadTaskListFile(const std::string& path) {
  TaskListLoad load;
  File file;
  int64_t size = 0;
  if (!IsRegularFile(path) || FAILED(file.Open(path, File::Mode::Read)) || FAILED(file.Size(&size))) {
    load.error = "Can't read " + path;
    return load;
  }
  if (size > kMaxTaskListBytes) {
    load.error = path + " is too large for a task list";
    return load;
  }
  std::string bytes(static_cast<size_t>(size), '\0');
  size_t read = 0;
  if (FAILED(file.ReadAt(0, bytes.data(), bytes.size(), &read))) {
    load.error = "Can't read " + path;
    return load;
  }
  bytes.resize(read);
  std::istringstream in(bytes);
  // Past the end of the text the line is cleared, so a task cut short is judged with empty fields:
  // without its fourth line it is skipped as "no metric", without the last two it simply has no
  // graphs.
  const auto next = [&](std::string* line) {
    if (!std::getline(in, *line)) {
      line->clear();
      return false;
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return true;
  };
  // Skipped tasks are counted too, so the number in a message is the task's position in the file.
  for (int task = 1;; ++task) {
    ComparisonTask t;
    if (!next(&t.firstStream) || t.firstStream.empty()) break;
    next(&t.secondStream);
    next(&t.csvFile);
    next(&t.metrics);
    next(&t.firstGraph);
    next(&t.secondGraph);
    if (t.firstGraph == " ") t.firstGraph.clear();
    if (t.secondGraph == " ") t.secondGraph.clear();
    std::string why;
    if (!IsRegularFile(t.firstStream)) why = "the first stream " + t.firstStream + " does not exist";
    else if (!IsRegularFile(t.secondStream)) why = "the second stream " + t.secondStream + " does not exist";
    else if (t.csvFile.empty()) why = "no results file";
    else if (t.metrics.size() <= 2) why = "no metric";
    if (why.empty())
      load.tasks.push_back(t);
    else
      load.skipped.push_back("task " + std::to_string(task) + ": " + why);
  }
  return load;
}
