#pragma once
// The frame period of a layer in ticks of its clock, the unit in which
// field direct mode counts its temporal distances. A layer with a fixed VOP
// rate states it; otherwise it is the smallest distance between the VOPs of
// the layer read so far, so a frame missing from the source (as captures
// drop them) stretches it only until two neighbouring frames have been read.

#include <cstdint>

#include "mpeg4dec/engine/header_state.h"

namespace mpeg4dec {

class FramePeriod {
 public:
  // A new layer header: nothing read before it counts.
  void Restart() { *this = FramePeriod{}; }
  // A VOP header, coded or not, at `time` ticks; a B-VOP lies between the
  // last two references read.
  void NoteVop(int64_t time, bool bidirectional);
  // Ticks a frame; 0 while the layer has not told it yet.
  int64_t Ticks(const LayerState& layer) const;

 private:
  void NoteDistance(int64_t distance) {
    if (distance > 0 && (smallest_ == 0 || distance < smallest_)) smallest_ = distance;
  }

  int64_t smallest_ = 0;
  // Display neighbours are a B-VOP and its references, two B-VOPs read one
  // after the other, or two references with no B-VOP between them.
  int64_t previous_ = 0, pastReference_ = 0, futureReference_ = 0;
  bool anyVop_ = false;
  int32_t references_ = 0;
};

}  // namespace mpeg4dec
