/*
 * Accepts a unit by its start code alone and leaves the payload unread.
 */
#include "spl/ves/ves_hdr_user_data.h"

#include "spl/ves/ves_start_code.h"

namespace SPL_VES {

bool VESHdrUserData::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  valid_ = IsStartCode(data, size, kUserDataStartCode);
  return valid_;
}

}  // namespace SPL_VES
