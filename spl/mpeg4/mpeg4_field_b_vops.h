#pragma once
// Which B-VOPs of an interlaced layer a decoder shows, as FFmpeg shows them.
//
// Field direct mode counts its temporal distances in fields of a frame
// period. FFmpeg takes that period from the first B-VOP after each layer
// header (its distance from its past reference) and shows nothing for a
// B-VOP whose distances, rounded to that period, leave it no field after its
// past reference or none before its future one. Where the source lost a
// frame before that first B-VOP the period is two frames, and some later
// B-VOPs round onto a reference. Progressive layers show every B-VOP.

#include <cstdint>

namespace SPL_MPEG4 {

// Whole frames of `period` ticks from `from` to `to` (times in ticks of the
// layer's clock), each time rounded to the nearest frame, halves away from
// zero. A period that is not positive counts as one tick.
inline int64_t FramesBetween(int64_t from, int64_t to, int64_t period) {
  if (period <= 0) period = 1;
  auto nearest = [period](int64_t t) { return (t >= 0 ? t + period / 2 : t - period / 2) / period; };
  return nearest(to) - nearest(from);
}

class FieldBVops {
 public:
  // A layer header: the period is taken afresh from its first B-VOP; the
  // references read before it still count.
  void OnLayer(bool interlaced) {
    interlaced_ = interlaced;
    period_ = 0;
  }
  // A container's copy of its configuration, sent again before a sync
  // sample: FFmpeg reads the configuration once, so the period stays.
  void OnRepeatedLayer(bool interlaced) { interlaced_ = interlaced; }
  // Reading goes on elsewhere (a seek): the references read before are no
  // neighbours of the VOPs that follow.
  void ForgetReferences() { references_ = 0; }
  // The frame period field distances are counted in (ticks), taken from
  // the layer's first B-VOP; 0 before it.
  int64_t Period() const { return period_; }
  // A VOP header (coded or not) at `ticks`, counted on across seconds, in
  // stream order; true when a decoder shows the VOP.
  bool Shown(bool bidirectional, int64_t ticks) {
    if (!bidirectional) {
      past_ = future_;
      future_ = ticks;
      if (references_ < 2) ++references_;
      return true;
    }
    if (references_ < 2) return true;
    if (period_ == 0) period_ = ticks > past_ ? ticks - past_ : 1;
    if (!interlaced_) return true;
    const int64_t afterPast = FramesBetween(past_, ticks, period_);
    return afterPast > 0 && FramesBetween(past_, future_, period_) > afterPast;
  }
 private:
  bool interlaced_ = false;
  int64_t period_ = 0;  // ticks; 0 until the layer's first B-VOP
  int64_t past_ = 0, future_ = 0;
  int references_ = 0;
};

}  // namespace SPL_MPEG4
