#pragma once
// Start and stop times of delivered pictures. A picture's stop is the next
// picture's start when that is known; otherwise it comes from the VOP
// times, the last distance between starts, or 40 ms.

#include <cstdint>

#include "mpeg4dec/engine/store/frame_store.h"

namespace mpeg4dec {

// Differences of start times up to this (100-ns units) count as the same time.
constexpr int64_t kTimeSlack = 100;
// The duration of a picture nothing else tells: 40 ms.
constexpr int64_t kDefaultDuration = 400000;

class DeliveryTiming {
 public:
  void Reset() { *this = DeliveryTiming{}; }
  // Completes the times of `s` (and of the picture after it, `s.next`,
  // when that one's time comes before its own, or is a reference meeting
  // a time this call's picture was moved to). Called in display order.
  void Complete(FrameStore& s);

 private:
  PictureTimeRecord last_{};
  int64_t lastVopTime_ = -1;
  int32_t distance_ = 0;
  const FrameStore* movedNext_ = nullptr;  // the picture whose time the last call moved
};

}  // namespace mpeg4dec
