#pragma once
// Calls `tick` on a thread of its own every `period` until destroyed; the
// tick posts work to the session's queue, so nothing waits on the session.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

class SessionTicker {
 public:
  SessionTicker(std::chrono::milliseconds period, std::function<void()> tick)
      : thread_([this, period, tick = std::move(tick)](std::stop_token stop) {
          std::unique_lock<std::mutex> lock(mutex_);
          for (;;) {
            wake_.wait_for(lock, stop, period, [] { return false; });
            if (stop.stop_requested()) return;
            lock.unlock();
            tick();
            lock.lock();
          }
        }) {}
  ~SessionTicker() {
    thread_.request_stop();
    thread_.join();
  }
  SessionTicker(const SessionTicker&) = delete;
  SessionTicker& operator=(const SessionTicker&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::jthread thread_;  // last: it uses the two above
};
