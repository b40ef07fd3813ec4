/*
 * Checks the unit type, then takes the top three bits of the next byte: 0xF0 gives 7.
 */
#include "spl/h264/h264_hdr_access_ud.h"

namespace SPL_H264 {

bool H264HdrAccessUD::ParseNal(const uint8_t* nal, uint32_t size) {
  Reset();
  if (!ReadNalHeader(nal, size) || nal_unit_type != NalAccessUnitDelimiter) return false;
  if (size >= 2) primary_pic_type = static_cast<uint8_t>(nal[1] >> 5);
  valid_ = true;
  return true;
}

}  // namespace SPL_H264
