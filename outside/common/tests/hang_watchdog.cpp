/*
 * Begin and End change the current step under one mutex and wake the watching thread, which sleeps
 * without a limit while no step runs and otherwise until the step's deadline.
 */
#include "outside/common/tests/hang_watchdog.h"

#include <cstdio>
#include <cstdlib>

namespace outside_test {

// thread_ is declared last, so the mutex, flags and deadline are initialised before Watch reads
// them.
HangWatchdog::HangWatchdog(std::chrono::seconds limit) : limit_(limit), thread_([this] { Watch(); }) {}

HangWatchdog::~HangWatchdog() {
  {
    std::lock_guard lock(lock_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void HangWatchdog::Begin(const std::string& what) {
  {
    std::lock_guard lock(lock_);
    current_ = what;
    running_ = true;
    deadline_ = std::chrono::steady_clock::now() + limit_;
  }
  changed_.notify_all();
}

void HangWatchdog::End() {
  {
    std::lock_guard lock(lock_);
    running_ = false;
  }
  changed_.notify_all();
}

void HangWatchdog::Watch() {
  std::unique_lock lock(lock_);
  while (!stop_) {
    if (!running_) {
      changed_.wait(lock);
      continue;
    }
    // Any notify ends the wait early and the loop reads the state again. The clock is compared
    // once more because Begin may have moved deadline_ just as the old one ran out.
    if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && running_ && !stop_ &&
        std::chrono::steady_clock::now() >= deadline_) {
      std::fprintf(stderr, "\n*** hung for more than %llds: %s\n", static_cast<long long>(limit_.count()),
                   current_.c_str());
      std::fflush(stderr);
      std::abort();
    }
  }
}

}  // namespace outside_test
