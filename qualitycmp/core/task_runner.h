#pragma once
// Runs the task list unattended over the comparison session, one task after
// another: the caller ticks it (every 100 ms in the dialog); each tick moves
// the state machine on without waiting for the session.

#include <atomic>
#include <chrono>
#include <memory>

#include "qualitycmp/core/sablemere_session.h"
#include "qualitycmp/core/task_list.h"

class TaskRunner {
 public:
  TaskRunner(SablemereSession* session, TaskListModel* tasks);

  // Starts at the first row; rows already "OK" or "Failed" are skipped.
  // Nothing for an empty list.
  void Start();
  // Stops after the current tick; the session pauses. Statuses stay.
  void Stop();
  void Tick();
  bool Running() const { return running_; }

  // Ticks until the list is done or Stop; for headless runs.
  void RunToEnd(std::chrono::milliseconds tick);

 private:
  enum class Phase { kNext, kOpening, kRunning };

  void StartTask(ComparisonTask& task);
  void FinishTask(ComparisonTask& task, const SessionState& state);

  SablemereSession* const session_;
  TaskListModel* const tasks_;
  bool running_ = false;
  Phase phase_ = Phase::kNext;
  int next_ = 0;
  std::shared_ptr<std::atomic<bool>> opened_ = std::make_shared<std::atomic<bool>>(false);
};
