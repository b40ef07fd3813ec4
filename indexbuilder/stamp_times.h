#pragma once
// Display times of a multiplexed stream kept on its PES time stamps. The
// group timing pass gives each picture its running time (the picture shown
// before it plus that one's duration); a picture whose stamp disagrees
// with that by more than the rounding of the two clocks (a dropped picture,
// jitter) is put at its stamp's time instead, and the pictures after it run
// on from there. A picture without a stamp follows the one shown before it,
// as FFmpeg times it. Times are those of the stamps less the first stamp's,
// from the running time of the first stamped picture on, so streams whose
// stamps agree with their frame rate keep their running times exactly. A
// stream whose stamps run backwards in display order (a multiplexer that
// wrote decoding times) keeps its running times from that group on.

#include <cstdint>

#include "indexbuilder/picture_base.h"

class StampTimes {
 public:
  static constexpr int64_t kPtsWrap = int64_t{1} << 33;

  // The display time of the next picture in display order, whose running
  // time is `running`.
  int64_t Place(const PictureBase& picture, int64_t running);
  void Reset() { *this = StampTimes{}; }
  bool Following() const { return following_; }
  void StopFollowing() { following_ = false; }
  // The stamp of `later` (a presentation time) lies before that of
  // `earlier`, the nearer way round the 33-bit clock.
  static bool RunsBackwards(int64_t earlier, int64_t later) { return StepOf(TicksOf(earlier), TicksOf(later)) < 0; }

  // 33-bit PTS ticks back from a presentation time in 100 ns (the time was
  // truncated from ticks × 1000 / 9, which this undoes exactly).
  static int64_t TicksOf(int64_t time) { return (time * 9 + 999) / 1000 % kPtsWrap; }
  // From one stamp to the next in ticks, the nearer way round the clock.
  static int64_t StepOf(int64_t from, int64_t to) {
    int64_t step = ((to - from) % kPtsWrap + kPtsWrap) % kPtsWrap;
    return step >= kPtsWrap / 2 ? step - kPtsWrap : step;
  }

  // A running time more than this far from its stamp is moved to it even
  // where every step agreed within rounding: a whole period of a 29.97 or
  // 24 Hz stream (a media type's) loses 0.67 × 100 ns per picture on its
  // stamps, which would add up to microseconds within seconds.
  static constexpr int64_t kDriftLimit = 2;
  // A step of the stamps this far from the running time's is a
  // discontinuity (a splice, stamps that start anew in a chained file):
  // the running time goes on and the stamps are measured from there.
  static constexpr int64_t kDiscontinuity = 100'000'000;

 private:
  bool following_ = true;
  bool started_ = false;
  // Stamps unwrapped to 64 bits: the last one and the origin, the stamp
  // whose time is originTime_.
  int64_t lastTicks_ = 0;
  int64_t unwrapped_ = 0;
  int64_t originTicks_ = 0;
  int64_t originTime_ = 0;
  // Running time less stamp time at the last stamped picture.
  int64_t drift_ = 0;
  // Pictures placed since the last stamped one.
  int64_t unstamped_ = 0;
};
