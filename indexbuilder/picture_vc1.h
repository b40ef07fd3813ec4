#pragma once
// A VC-1 advanced-profile picture (a frame, or a field pair by its first
// field), numbered in display order by its builder.

#include "indexbuilder/picture_base.h"
#include "spl/vc1/vc1_hdr_picture_layer.h"

class PictureVC1 : public PictureBase {
 public:
  PictureVC1(SPL_VC1::E_VC1PictureType pictureType, int32_t number) : PictureBase(number), picture_type(pictureType) {}

  // I and P as they are; a skipped picture repeats its reference and is
  // shown as a P picture; a BI picture is an intra-coded B picture: it is
  // not a reference and is shown where B pictures are, so it is a B entry.
  static bool EntryTypeOf(SPL_VC1::E_VC1PictureType pictureType, int32_t* type) {
    switch (pictureType) {
      case SPL_VC1::PictureType_I: *type = Entry_I; return true;
      case SPL_VC1::PictureType_P:
      case SPL_VC1::PictureType_Skipped: *type = Entry_P; return true;
      case SPL_VC1::PictureType_B:
      case SPL_VC1::PictureType_BI: *type = Entry_B; return true;
      default: *type = Entry_Other; return true;
    }
  }
  // Anchors (I, P, skipped) are coded ahead of the B pictures shown before them.
  static bool IsAnchor(SPL_VC1::E_VC1PictureType pictureType) {
    return pictureType != SPL_VC1::PictureType_B && pictureType != SPL_VC1::PictureType_BI;
  }

  SPL_VC1::E_VC1PictureType picture_type;
};
