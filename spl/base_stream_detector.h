#pragma once
// Base of every format probe. A probe that recognises its format sets the
// detected flag and usually keeps the headers it saw as configuration bytes.
// The detection itself is each probe's own Detect over a buffer.
//
// A copy keeps the detection: the configuration bytes and the flag of a
// detected probe; an undetected probe copies as undetected and empty.

#include <cstdint>
#include <vector>

namespace SPL {

class BaseStreamDetector {
 public:
  BaseStreamDetector() = default;
  BaseStreamDetector(const BaseStreamDetector& other) { CopyDetection(other); }
  BaseStreamDetector& operator=(const BaseStreamDetector& other) {
    if (this != &other) CopyDetection(other);
    return *this;
  }
  virtual ~BaseStreamDetector() = default;

  virtual bool IsDetected() const { return detected_; }
  // Forgets the detection and the configuration bytes.
  virtual void Reset() {
    config_.clear();
    detected_ = false;
  }
  // Replaces the configuration bytes with a copy; the flag stays.
  virtual void SetConfigData(const uint8_t* data, uint32_t size) {
    if (data && size) config_.assign(data, data + size);
    else config_.clear();
  }

  const uint8_t* GetConfigData() const { return config_.empty() ? nullptr : config_.data(); }
  uint32_t GetConfigSize() const { return static_cast<uint32_t>(config_.size()); }

 protected:
  void SetDetected(bool detected) { detected_ = detected; }

 private:
  void CopyDetection(const BaseStreamDetector& other) {
    if (other.detected_) config_ = other.config_;
    else config_.clear();
    detected_ = other.detected_;
  }

  std::vector<uint8_t> config_;
  bool detected_ = false;
};

}  // namespace SPL
