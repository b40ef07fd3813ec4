#pragma once
// Turns a hang into a failure: a thread that, once one step has run longer
// than its limit, names the step on stderr and aborts the process, so the
// test run fails instead of blocking until the suite's time-out.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace outside_test {

class HangWatchdog {
 public:
  explicit HangWatchdog(std::chrono::seconds limit);
  HangWatchdog(const HangWatchdog&) = delete;
  HangWatchdog& operator=(const HangWatchdog&) = delete;
  ~HangWatchdog();

  // The step described by `what` starts; its time runs from now.
  void Begin(const std::string& what);
  // It has ended.
  void End();

 private:
  void Watch();

  const std::chrono::seconds limit_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::string current_;
  bool running_ = false;
  bool stop_ = false;
  std::chrono::steady_clock::time_point deadline_;
  std::thread thread_;
};

}  // namespace outside_test
