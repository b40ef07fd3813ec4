#pragma once
// The session's single queue: commands from the user interface and events
// from the two sources, handled in the order they were posted on the
// session's own thread.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

class SessionQueue {
 public:
  using Item = std::function<void()>;

  void Push(Item item) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      items_.push_back(std::move(item));
    }
    wake_.notify_one();
  }

  // The next item, or nothing when `until` passes or the queue is closed.
  std::optional<Item> Pop(std::chrono::steady_clock::time_point until) {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_until(lock, until, [&] { return closed_ || !items_.empty(); });
    if (items_.empty()) return std::nullopt;
    Item item = std::move(items_.front());
    items_.pop_front();
    return item;
  }

  void Close() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      closed_ = true;
    }
    wake_.notify_all();
  }

  bool Closed() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return closed_ && items_.empty();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Item> items_;
  bool closed_ = false;
};
