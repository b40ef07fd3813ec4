#include "indexbuilder/stamp_times.h"

#include <cstdlib>

#include "indexbuilder/spl_variant/packet_starts.h"

namespace {

// Running times are rounded once from exact durations (half a 100 ns unit;
// a media type's whole period loses less than 1 a picture, a few for
// pictures lengthened by repeated fields), each stamp time is cut from its
// ticks (less than 1).
constexpr int64_t kRoundingPerPicture = 4;
constexpr int64_t kRoundingOfStamps = 2;

}  // namespace

int64_t StampTimes::Place(const PictureBase& picture, int64_t running) {
  if (!following_ || picture.presentationTime == kMissingTime) {
    ++unstamped_;
    return running;
  }
  const int64_t ticks = TicksOf(picture.presentationTime);
  if (!started_) {
    started_ = true;
    lastTicks_ = ticks;
    unwrapped_ = originTicks_ = ticks;
    originTime_ = running;
    drift_ = 0;
    unstamped_ = 0;
    return running;
  }
  unwrapped_ += StepOf(lastTicks_, ticks);
  lastTicks_ = ticks;
  const int64_t stamped = originTime_ + SPL_INDEX::TimeOf90kHz(unwrapped_ - originTicks_);
  const int64_t drift = running - stamped;
  const int64_t tolerance = kRoundingOfStamps + kRoundingPerPicture * (unstamped_ + 1);
  const int64_t disagreement = std::llabs(drift - drift_);
  unstamped_ = 0;
  if (disagreement > kDiscontinuity) {
    originTicks_ = unwrapped_;
    originTime_ = running;
    drift_ = 0;
    return running;
  }
  if (disagreement > tolerance || std::llabs(drift) > kDriftLimit) {
    drift_ = 0;
    return stamped;
  }
  drift_ = drift;
  return running;
}
