#pragma once
// Tells the B pictures at a stream's start that a decoder shows from those
// it cannot, as the decoders tell them (MPEG-1/2 and MPEG-4 Part 2).

#include <algorithm>
#include <cstdint>

#include "spl/mpeg4/mpeg4_hdr_vid_obj_plane.h"
#include "spl/ves/ves_picture_hdr.h"

namespace SPL {

// What a picture is to the decoder's references.
enum class PictureRole { Intra, Predicted, Bidirectional, Other };

// An MPEG-1/2 picture of a picture_coding_type.
inline PictureRole RoleOfMpegPicture(int32_t codingType) {
  switch (codingType) {
    case SPL_VES::Picture_I: return PictureRole::Intra;
    case SPL_VES::Picture_P: return PictureRole::Predicted;
    case SPL_VES::Picture_B: return PictureRole::Bidirectional;
    default: return PictureRole::Other;
  }
}

// A readable VOP (a placeholder already left out). A not-coded I-, P- or
// S-VOP decodes nothing and is no reference.
inline PictureRole RoleOfVop(const SPL_MPEG4::MPEG4HdrVidObjPlane& vop) {
  if (vop.vop_coding_type == SPL_MPEG4::Vop_B) return PictureRole::Bidirectional;
  if (!vop.vop_coded) return PictureRole::Other;
  return vop.vop_coding_type == SPL_MPEG4::Vop_I ? PictureRole::Intra : PictureRole::Predicted;
}

// The B pictures coded right after the stream's first I picture, before a
// second reference picture, are shown ahead of it and predict from a
// reference before it: at the start of a cut capture that reference is not
// in the stream, and they show nothing. An MPEG-1/2 decoder starts at the
// first I picture (P pictures before it predict from pictures it never has)
// and shows the leading B pictures of a closed group, which predict from
// the I picture alone. An MPEG-4 Part 2 decoder decodes a P-VOP before any
// reference against a grey picture, which then is its past reference, and
// drops every B-VOP without a past reference, whatever the GOV says.
class UnshownLeadingB {
 public:
  enum class Decoder { Mpeg2, Mpeg4 };

  explicit UnshownLeadingB(Decoder decoder = Decoder::Mpeg2) : decoder_(decoder) {}

  // pastFirstIntra: reading starts after the stream's first I picture.
  void Reset(bool pastFirstIntra = false) {
    references_ = pastFirstIntra ? 2 : 0;
    closedGroup_ = false;
  }
  // MPEG-1/2 group headers.
  void OnGroup(bool closedGop) { closedGroup_ = closedGop; }
  // Takes each picture (not a picture's second field) in stream order; true
  // for a B picture no decoder shows. MPEG-1/2 B pictures before the first
  // I picture are not told here.
  bool IsUnshown(PictureRole role) {
    bool unshown = false;
    if (role == PictureRole::Bidirectional)
      unshown = decoder_ == Decoder::Mpeg4 ? references_ < 2 : references_ == 1 && !closedGroup_;
    if (role == PictureRole::Intra) references_ = std::min(references_ + 1, 2);
    if (role == PictureRole::Predicted && (references_ > 0 || decoder_ == Decoder::Mpeg4)) references_ = 2;
    return unshown;
  }

 private:
  Decoder decoder_;
  int references_ = 0;  // references a decoder has, at most 2
  bool closedGroup_ = false;
};

}  // namespace SPL
