#pragma once
// Tells the MPEG-1/2 pictures at a stream's start that a decoder shows from
// those it cannot, as the decoder tells them.

#include <algorithm>
#include <cstdint>

#include "spl/ves/ves_picture_hdr.h"

namespace SPL_VES {

// A decoder starts at the stream's first I picture (P pictures before it
// predict from pictures it never has). The B pictures coded right after
// that I picture, before a second reference picture, are shown ahead of it
// and predict from a reference before it too unless their group is closed:
// at the start of a cut capture that reference is not in the stream, and
// they show nothing.
class UnshownPictures {
 public:
  // pastFirstIntra: reading starts after the stream's first I picture.
  void Reset(bool pastFirstIntra = false) {
    references_ = pastFirstIntra ? 2 : 0;
    closedGroup_ = false;
  }
  void OnGroup(bool closedGop) { closedGroup_ = closedGop; }
  // Takes each picture (not a picture's second field) in stream order;
  // true for one no decoder shows that is not also before the first I.
  bool IsUnshownLeadingB(int32_t codingType) {
    const bool unshown = codingType == Picture_B && references_ == 1 && !closedGroup_;
    if (codingType == Picture_I || (codingType == Picture_P && references_ > 0))
      references_ = std::min(references_ + 1, 2);
    return unshown;
  }

 private:
  int references_ = 0;  // references a decoder has, at most 2
  bool closedGroup_ = false;
};

}  // namespace SPL_VES
