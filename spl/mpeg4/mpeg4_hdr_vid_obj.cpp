/*
 * Accepts a unit when its start code lies in the video object range; nothing else is read.
 */
#include "spl/mpeg4/mpeg4_hdr_vid_obj.h"

#include "spl/mpeg4/mpeg4_start_code.h"

namespace SPL_MPEG4 {

bool MPEG4HdrVidObj::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  valid_ = IsStartCodeIn(data, size, kVideoObjectFirst, kVideoObjectLast);
  return valid_;
}

}  // namespace SPL_MPEG4
