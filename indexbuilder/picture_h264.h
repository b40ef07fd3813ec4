#pragma once
// An H.264 picture (a frame, or a pair of fields by its first field): what
// its first slice says of its kind, numbered by picture order count.

#include "indexbuilder/picture_base.h"
#include "spl/h264/h264_hdr_slice.h"

class PictureH264 : public PictureBase {
 public:
  PictureH264(const SPL_H264::H264HdrSlice& slice, int32_t number)
      : PictureBase(number), nal_unit_type(slice.nal_unit_type), slice_type(slice.slice_type) {}

  // IDR for an IDR unit, else by slice_type (SP counts as P, SI as I); a
  // slice_type out of range has no entry type.
  static bool EntryTypeOf(uint8_t nalUnitType, uint8_t sliceType, int32_t* type) {
    if (nalUnitType == SPL_H264::NalSliceIdr) {
      *type = Entry_IDR;
      return true;
    }
    switch (sliceType) {
      case 1: case 6: *type = Entry_B; return true;
      case 0: case 3: case 5: case 8: *type = Entry_P; return true;
      case 2: case 4: case 7: case 9: *type = Entry_I; return true;
      default: return false;
    }
  }

  uint8_t nal_unit_type;
  uint8_t slice_type;
};
