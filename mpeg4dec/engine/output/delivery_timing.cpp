#include "mpeg4dec/engine/output/delivery_timing.h"

#include "mpeg4dec/engine/store/reorder_queue.h"

namespace mpeg4dec {
namespace {

constexpr int32_t kBCodingType = 2;

}  // namespace

void DeliveryTiming::Complete(FrameStore& s) {
  PictureTimeRecord& t = s.picture.time;
  if (!t.valid) return;
  FrameStore* n = s.next;
  const bool nextTimed = n && n->picture.time.valid;
  const bool lastTimed = last_.valid != 0;
  int64_t start = StartTime(t), stop = StopTime(t);
  const int64_t v = s.picture.vopTime100ns;
  // The call before moved this picture's time: it is not its sample's.
  const bool movedHere = movedNext_ == &s;
  movedNext_ = nullptr;

  if (nextTimed && StartTime(n->picture.time) > start + kTimeSlack) {
    stop = StartTime(n->picture.time);
  } else {
    if (!nextTimed && lastTimed) {
      distance_ = static_cast<int32_t>(start - StartTime(last_));
      if (distance_ <= 0) start = StopTime(last_);
    }
    const int64_t vn = n ? n->picture.vopTime100ns : -1;
    if (n && v >= 0 && vn >= 0 && vn > v) stop = start + (vn - v);
    else if (distance_ > kTimeSlack) stop = start + distance_;
    else if (v >= 0 && lastVopTime_ >= 0 && v > lastVopTime_) stop = start + (v - lastVopTime_);
    else stop = start + kDefaultDuration;
    if (!nextTimed && lastTimed && distance_ > 0) start = StopTime(last_);
  }
  SetTimes(t, start, stop);
  if (nextTimed) {
    PictureTimeRecord& nt = n->picture.time;
    // A picture at the same time keeps it when that is its own sample's
    // time: both are shown then (a sample of no duration), and moving it
    // would delay every picture after it. A reference meeting a picture
    // that was itself moved (the samples carry times in decoding order)
    // holds a time the moves left it, and is moved past this picture too.
    const bool ownTime = StartTime(nt) >= start && (n->picture.codingType == kBCodingType || !movedHere);
    if (StartTime(nt) <= start + kTimeSlack && !ownTime) {
      SetTimes(nt, stop, stop);
      movedNext_ = n;
    }
    SetTimes(t, start, StartTime(nt));
  }
  if (n && n->picture.vopCoded == 0 && n->picture.vopTimeIncrement == s.picture.vopTimeIncrement)
    n->picture.time = t;
  last_ = t;
  lastVopTime_ = v;
}

}  // namespace mpeg4dec
