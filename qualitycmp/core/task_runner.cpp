/*
 * Runs the listed tasks one after another through a single session, driven by repeated Tick()
 * calls. A task is started in kNext, waits in kOpening for its sources, then in kRunning for the
 * end of the stream; a source that did not open leads straight back to kNext. Waiting is done by
 * looking at a flag or the session's state and returning, and the outcome goes into the task's row
 * of the shared list.
 */
#include "qualitycmp/core/task_runner.h"

#include <thread>

#include "qualitycmp/core/source_extension.h"

namespace {

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : "; ") + line;
  return text;
}

}  // namespace

TaskRunner::TaskRunner(SablemereSession* session, TaskListModel* tasks) : session_(session), tasks_(tasks) {}

void TaskRunner::Start() {
  if (tasks_->Count() == 0) return;
  running_ = true;
  phase_ = Phase::kNext;
  next_ = 0;
}

void TaskRunner::Stop() {
  running_ = false;
  phase_ = Phase::kNext;
  session_->Pause();
}

void TaskRunner::StartTask(ComparisonTask& task) {
  session_->Pause();
  session_->CloseBothStreams();
  // The task's metrics apply to its run only: the user's stored settings
  // are left as they are.
  session_->LoadTaskSettings(task.metrics);
  // Graph files open through the media graph; raw files by their path.
  session_->OpenFirstSource(task.firstGraph.empty() ? task.firstStream : task.firstGraph,
                            SourceExtension(task.firstStream), true);
  session_->OpenSecondSource(task.secondGraph.empty() ? task.secondStream : task.secondGraph,
                             SourceExtension(task.secondStream), true);
  // Cleared before the marker is posted. The queue keeps its order, so the flag turns true only
  // after the work posted ahead of it.
  opened_->store(false);
  session_->Post([opened = opened_] { opened->store(true); });
  task.status = kTaskRunning;
  task.reason.clear();
  phase_ = Phase::kOpening;
}

// One reported problem fails the task even when both sources opened.
void TaskRunner::FinishTask(ComparisonTask& task, const SessionState& state) {
  std::vector<std::string> problems = state.problems;
  const bool opened = !state.file1.empty() && !state.file2.empty();
  if (!opened && problems.empty()) problems.push_back("a source did not open");
  task.status = opened && problems.empty() ? kTaskOk : kTaskFailed;
  task.reason = Join(problems);
  ++next_;
  phase_ = Phase::kNext;
}

void TaskRunner::Tick() {
  if (!running_) return;
  if (phase_ == Phase::kOpening) {
    if (!opened_->load()) return;
    const SessionState state = session_->State();
    ComparisonTask& task = tasks_->Task(next_);
    if (state.file1.empty() || state.file2.empty()) {
      FinishTask(task, state);
      return;
    }
    session_->StartCsvDump(task.csvFile);
    session_->Run();
    phase_ = Phase::kRunning;
    return;
  }
  if (phase_ == Phase::kRunning) {
    const SessionState state = session_->State();
    if (!state.endOfStream) return;
    FinishTask(tasks_->Task(next_), state);
    return;
  }
  while (next_ < tasks_->Count()) {
    ComparisonTask& task = tasks_->Task(next_);
    // Rows with a result are passed over, one per tick. A row still marked as running, as Stop()
    // leaves it, is started again.
    if (!task.status.empty() && task.status != kTaskRunning) {
      ++next_;
      return;
    }
    StartTask(task);
    return;
  }
  Stop();
}

// Blocks the calling thread until Stop() clears the flag, which Tick() does itself after the last
// row.
void TaskRunner::RunToEnd(std::chrono::milliseconds tick) {
  while (running_) {
    Tick();
    std::this_thread::sleep_for(tick);
  }
}
