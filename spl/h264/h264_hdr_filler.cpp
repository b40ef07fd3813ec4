/*
 * Marks a unit valid exactly when its header reads as filler type.
 */
#include "spl/h264/h264_hdr_filler.h"

namespace SPL_H264 {

bool H264HdrFiller::ParseNal(const uint8_t* nal, uint32_t size) {
  Reset();
  valid_ = ReadNalHeader(nal, size) && nal_unit_type == NalFiller;
  return valid_;
}

}  // namespace SPL_H264
