#pragma once
// A stream feed that records what the sink hands it: detection attempts,
// the fed bytes with their offsets and the flush at end of stream.

#include <mutex>
#include <vector>

#include "bufferanalysis/stream_feed.h"

namespace vessrin_test {

class RecordingFeed : public vessrin::StreamFeed {
 public:
  struct Call {
    int64_t offset;
    size_t size;
  };
  // Detect succeeds from the attempt with this number on (0: the first);
  // negative: it fails for good at the first attempt.
  int detectAfter = 0;

  bool IsDetected() const override { return detected_; }
  bool HasFailed() const override { return failed_; }
  HRESULT Detect(int64_t offset, const uint8_t*, size_t size) override {
    std::lock_guard lock(mutex_);
    detects.push_back({offset, size});
    if (detectAfter < 0) failed_ = true;
    else if (static_cast<int>(detects.size()) > detectAfter) detected_ = true;
    return detected_ ? S_OK : E_FAIL;
  }
  // Takes every byte it is given, keeping them in `bytes` at their offsets.
  HRESULT Feed(int64_t offset, const uint8_t* data, size_t size, size_t* consumed) override {
    std::lock_guard lock(mutex_);
    feeds.push_back({offset, size});
    Keep(offset, data, size);
    *consumed = size;
    return S_OK;
  }
  void Flush(int64_t offset, const uint8_t* data, size_t size) override {
    std::lock_guard lock(mutex_);
    flushes.push_back({offset, size});
    Keep(offset, data, size);
  }
  std::vector<Call> Detects() { std::lock_guard lock(mutex_); return detects; }
  std::vector<Call> Feeds() { std::lock_guard lock(mutex_); return feeds; }
  std::vector<Call> Flushes() { std::lock_guard lock(mutex_); return flushes; }
  std::vector<uint8_t> Bytes() { std::lock_guard lock(mutex_); return bytes; }

 private:
  void Keep(int64_t offset, const uint8_t* data, size_t size) {
    if (bytes.size() < static_cast<size_t>(offset) + size) bytes.resize(static_cast<size_t>(offset) + size);
    std::copy(data, data + size, bytes.begin() + offset);
  }
  std::mutex mutex_;
  std::vector<Call> detects, feeds, flushes;
  std::vector<uint8_t> bytes;
  bool detected_ = false;
  bool failed_ = false;
};

}  // namespace vessrin_test
