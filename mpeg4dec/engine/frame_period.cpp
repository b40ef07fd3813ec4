/*
 * Measures tick gaps between successive VOPs and from bidirectional ones to both references; a
 * fixed rate with a positive increment takes precedence.
 */
#include "mpeg4dec/engine/frame_period.h"

namespace mpeg4dec {

void FramePeriod::NoteVop(int64_t time, bool bidirectional) {
  if (anyVop_) NoteDistance(time > previous_ ? time - previous_ : previous_ - time);
  if (bidirectional) {
    if (references_ > 1) NoteDistance(time - pastReference_);
    if (references_ > 0) NoteDistance(futureReference_ - time);
  } else {
    // The later reference moves down before the new time overwrites it.
    pastReference_ = futureReference_;
    futureReference_ = time;
    if (references_ < 2) ++references_;
  }
  previous_ = time;
  anyVop_ = true;
}

int64_t FramePeriod::Ticks(const LayerState& layer) const {
  if (layer.fixed_vop_rate && layer.fixed_vop_time_increment > 0) return layer.fixed_vop_time_increment;
  return smallest_;
}

}  // namespace mpeg4dec
