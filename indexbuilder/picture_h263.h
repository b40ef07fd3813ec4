#pragma once
// An H.263 picture, numbered by its temporal reference counted across the
// reference's 8-bit wrap.

#include "indexbuilder/picture_base.h"
#include "spl/h263/h263_hdr_picture.h"

class PictureH263 : public PictureBase {
 public:
  PictureH263(const SPL_H263::H263HdrPicture& header, int32_t number)
      : PictureBase(number), picture_type(header.picture_type) {}

  // Intra, inter and B pictures; improved PB frames and the scalability
  // pictures (EI, EP) have no letter of their own (their entries read "0").
  static bool EntryTypeOf(int32_t pictureType, int32_t* type) {
    switch (pictureType) {
      case SPL_H263::Picture_I: *type = Entry_I; return true;
      case SPL_H263::Picture_P: *type = Entry_P; return true;
      case SPL_H263::Picture_B: *type = Entry_B; return true;
      default: return false;
    }
  }

  int32_t picture_type;
};
