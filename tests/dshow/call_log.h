#pragma once
// One ordered log of hook calls shared by the test filters of a test:
// entries read "A.CheckConnect", "B.BeginFlush", "R.Pause".

#include <mutex>
#include <string>
#include <vector>

namespace dshow_test {

class CallLog {
 public:
  void Add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  // The entries that start with `prefix` ("A." for one filter's calls).
  std::vector<std::string> With(const std::string& prefix) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& e : entries_)
      if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e);
    return out;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

}  // namespace dshow_test
