#pragma once
// An MPEG-1/2 video picture: its picture header, numbered by its
// temporal_reference.

#include "indexbuilder/picture_base.h"
#include "spl/ves/ves_picture_hdr.h"

class PictureMpeg : public PictureBase, public SPL_VES::VESPictureHdr {
 public:
  explicit PictureMpeg(const SPL_VES::VESPictureHdr& header)
      : PictureBase(header.temporal_reference), VESPictureHdr(header) {}

  // I, P and B; the builder passes a D picture over as damage.
  static bool EntryTypeOf(int32_t pictureCodingType, int32_t* type) {
    switch (pictureCodingType) {
      case SPL_VES::Picture_I: *type = Entry_I; return true;
      case SPL_VES::Picture_P: *type = Entry_P; return true;
      case SPL_VES::Picture_B: *type = Entry_B; return true;
      case SPL_VES::Picture_D: return false;
      default: *type = Entry_Other; return true;
    }
  }
};
