#pragma once
// Tells a not-coded VOP that only holds a place from one that shows a
// picture, as the decoder tells them.

#include <cstdint>

#include "spl/mpeg4/mpeg4_hdr_vid_obj_plane.h"

namespace SPL_MPEG4 {

// Packed B-frames (XviD, DivX) leave after each B-VOP that came early a
// not-coded I-, P- or S-VOP with the time of the reference coded before it:
// a decoder shows nothing for it. A not-coded VOP with a time of its own
// repeats its reference in a time slot of its own and is a picture; one with
// no reference before it to repeat shows nothing either.
class VopPlaceholders {
 public:
  // Takes the readable VOPs of a layer in stream order.
  bool IsPlaceholder(const MPEG4HdrVidObjPlane& vop) {
    if (vop.vop_coding_type == Vop_B) return false;
    // A reference's seconds count from the reference before it: the same
    // time is no new second and the same increment.
    const bool placeholder = !vop.vop_coded && (!haveReference_ || (vop.modulo_time_base == 0 &&
                                                                     vop.vop_time_increment == referenceIncrement_));
    if (!placeholder) {
      haveReference_ = true;
      referenceIncrement_ = vop.vop_time_increment;
    }
    return placeholder;
  }
  void Reset() { haveReference_ = false; }

 private:
  bool haveReference_ = false;
  uint32_t referenceIncrement_ = 0;
};

}  // namespace SPL_MPEG4
