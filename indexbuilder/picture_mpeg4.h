#pragma once
// An MPEG-4 Part 2 video object plane, numbered by its time.

#include "indexbuilder/picture_base.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_plane.h"

class PictureMPEG4 : public PictureBase {
 public:
  PictureMPEG4(const SPL_MPEG4::MPEG4HdrVidObjPlane& vop, int32_t number)
      : PictureBase(number), vop_coding_type(vop.vop_coding_type) {}

  // I, P and B; a sprite VOP has no letter of its own (its entry reads "0").
  static bool EntryTypeOf(uint8_t vopCodingType, int32_t* type) {
    switch (vopCodingType) {
      case SPL_MPEG4::Vop_I: *type = Entry_I; return true;
      case SPL_MPEG4::Vop_P: *type = Entry_P; return true;
      case SPL_MPEG4::Vop_B: *type = Entry_B; return true;
      default: return false;
    }
  }

  uint8_t vop_coding_type;
};
