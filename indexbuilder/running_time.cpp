#include "indexbuilder/running_time.h"

#include <limits>

int64_t RunningTime::Whole() const {
  const int64_t elapsed = SPL::PicturePeriod(1, pictures_).Times(elapsed_);
  int64_t time = 0;
  if (__builtin_add_overflow(origin_, elapsed, &time))
    return elapsed < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  return time;
}

void RunningTime::Step(const SPL::PicturePeriod& duration, int sign) {
  if (!duration.Known()) return;
  // Durations of one stream share their denominator; another one (a new
  // rate) or a sum beyond 64 bits starts anew from the time so far.
  if (elapsed_ == 0) pictures_ = duration.Pictures();
  int64_t step = 0;
  int64_t elapsed = 0;
  if (pictures_ % duration.Pictures() == 0 &&
      !__builtin_mul_overflow(duration.Units(), pictures_ / duration.Pictures(), &step) &&
      !__builtin_add_overflow(elapsed_, sign * step, &elapsed)) {
    elapsed_ = elapsed;
    return;
  }
  origin_ = Whole();
  pictures_ = duration.Pictures();
  elapsed_ = sign * duration.Units();
}
