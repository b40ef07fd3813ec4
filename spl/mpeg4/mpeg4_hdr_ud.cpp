/*
 * Accepts a unit by its user data start code alone, ignoring the content.
 */
#include "spl/mpeg4/mpeg4_hdr_ud.h"

#include "spl/mpeg4/mpeg4_start_code.h"

namespace SPL_MPEG4 {

bool MPEG4HdrUD::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  valid_ = IsStartCode(data, size, kUserDataStartCode);
  return valid_;
}

}  // namespace SPL_MPEG4
