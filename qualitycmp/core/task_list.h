#pragma once
// The task list: rows of two sources, a results file, the metrics and the
// graph files, each with its status, and the task-list file that saves them.

#include <array>
#include <string>
#include <vector>

struct ComparisonTask {
  std::string firstStream, secondStream, csvFile, metrics, firstGraph, secondGraph;
  std::string status;  // "", "Runing", "OK" or "Failed"
  std::string reason;  // why it failed
};

inline constexpr const char* kTaskRunning = "Runing";
inline constexpr const char* kTaskOk = "OK";
inline constexpr const char* kTaskFailed = "Failed";

class TaskListModel {
 public:
  // The six of the task-list file, the status and why a task failed.
  static constexpr int kColumns = 8;
  // Column titles, first to last.
  static const std::array<const char*, kColumns>& Titles();

  // Appends a task that names both sources, a results file and at least
  // one metric; false (nothing added) otherwise.
  bool Add(const ComparisonTask& task);
  // Deletes the row at the selection mark; nothing for a mark out of range.
  void Delete(int mark);
  // The Delete key: deletes the marked row; returns the new mark (the same
  // row, or the new last one; -1 when the list is empty or nothing was marked).
  int DeleteKey(int mark);
  void Clear() { tasks_.clear(); }

  int Count() const { return static_cast<int>(tasks_.size()); }
  const ComparisonTask& Task(int row) const { return tasks_[static_cast<size_t>(row)]; }
  ComparisonTask& Task(int row) { return tasks_[static_cast<size_t>(row)]; }
  // The text of a cell, columns 0 to 7.
  std::string Cell(int row, int column) const;
  const std::vector<ComparisonTask>& Tasks() const { return tasks_; }

 private:
  std::vector<ComparisonTask> tasks_;
};

// Six lines per task: both streams, the results file, the metrics and both
// graph files (" " for none); LF between lines, none after the last.
std::string TaskListText(const std::vector<ComparisonTask>& tasks);
// Writes the file whole or not at all; false when it cannot be written.
bool WriteTaskListFile(const std::string& path, const std::vector<ComparisonTask>& tasks);

struct TaskListLoad {
  std::vector<ComparisonTask> tasks;  // accepted, with empty status
  std::vector<std::string> skipped;   // why each other task was left out
  std::string error;                  // the file could not be read
};
// Reads six lines per task (LF or CR LF) up to a task whose first line is
// empty. A task is taken when both stream files exist, the results file is
// named and a metric is selected.
TaskListLoad ReadTaskListFile(const std::string& path);
