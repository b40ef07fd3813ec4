#pragma once
// What a source posts to its session, collected for a test.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "qualitycmp/core/pair_source.h"

namespace graph_test {

class SourceEvents final : public SourceEventSink {
 public:
  void Post(SourceEvent event) override {
    std::lock_guard<std::mutex> hold(mutex_);
    events_.push_back(std::move(event));
    changed_.notify_all();
  }
  // The event after the first `seen`, or nothing within 30 s.
  std::optional<SourceEvent> Next(size_t seen) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(30), [&] { return events_.size() > seen; })) return {};
    return events_[seen];
  }
  size_t Count() {
    std::lock_guard<std::mutex> hold(mutex_);
    return events_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<SourceEvent> events_;
};

}  // namespace graph_test
