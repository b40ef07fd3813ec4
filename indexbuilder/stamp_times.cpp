/*
 * Adds the signed step between wrapped stamps to a 64-bit count and measures it from an origin, so
 * pictures must arrive in display order.
 */
#include "indexbuilder/stamp_times.h"

#include <cstdlib>

#include "indexbuilder/spl_variant/packet_starts.h"

int64_t StampTimes::Place(const PictureBase& picture, int64_t running) {
  if (!following_ || picture.presentationTime == kMissingTime) return running;
  const int64_t ticks = TicksOf(picture.presentationTime);
  if (!started_) {
    started_ = true;
    lastTicks_ = ticks;
    unwrapped_ = originTicks_ = ticks;
    originTime_ = running;
    return running;
  }
  unwrapped_ += StepOf(lastTicks_, ticks);
  lastTicks_ = ticks;
  const int64_t stamped = originTime_ + SPL_INDEX::TimeOf90kHz(unwrapped_ - originTicks_);
  if (std::llabs(running - stamped) > kDiscontinuity) {
    // lastTicks_ already holds this stamp, so the next step starts here.
    originTicks_ = unwrapped_;
    originTime_ = running;
    return running;
  }
  return stamped;
}
