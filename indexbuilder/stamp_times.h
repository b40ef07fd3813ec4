#pragma once
// Display times of a multiplexed stream kept on its PES time stamps, as
// FFmpeg shows its pictures: a stamped picture is at its stamp's time (the
// stamps less the first stamp's, from the running time of the first
// stamped picture on, converted once each as a player converts them), and
// the pictures after it run on from there; a picture without a stamp
// follows the one shown before it by the running time. A stream whose
// stamps run backwards in display order (a multiplexer that wrote decoding
// times) keeps its running times from that group on.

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

  // A stamp this far from the running time is a discontinuity (a splice,
  // stamps that start anew in a chained file): the running time goes on
  // and the stamps are measured from there.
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
};
