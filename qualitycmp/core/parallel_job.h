#pragma once
// One job at a time on a thread of its own, run while the caller does other
// work: Start hands the job over, Wait returns once it has run. The thread
// starts with the first job and is reused for every later one.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class ParallelJob {
 public:
  ParallelJob() = default;
  ~ParallelJob();
  ParallelJob(const ParallelJob&) = delete;
  ParallelJob& operator=(const ParallelJob&) = delete;

  // Waits for the job before, then runs `job` on the thread.
  void Start(std::function<void()> job);
  // Returns once the job started last has run (at once without one).
  void Wait();

 private:
  void Loop();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> job_;
  bool pending_ = false;  // a job handed over and not yet run to its end
  bool quit_ = false;
  std::thread thread_;
};
