/*
 * Reads the time code and the two GOP flags in stream order from behind the start code. A marker
 * bit of 0, data that ends early or a time out of range fails the parse, though fields read before
 * that keep what was read.
 */
#include "spl/ves/ves_gop.h"

#include "spl/bitstream_reader.h"
#include "spl/ves/ves_start_code.h"

namespace SPL_VES {

bool VESGop::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (!IsStartCode(data, size, kGroupStartCode)) return false;
  SPL::BitstreamReader r(data + 4, size - 4);
  drop_frame_flag = static_cast<int32_t>(r.ReadBits(1));
  time_code_hours = static_cast<uint8_t>(r.ReadBits(5));
  time_code_minutes = static_cast<uint8_t>(r.ReadBits(6));
  if (!r.ReadFlag()) {
    // Overrun tells a marker bit that is missing from one that is 0.
    truncated_ = r.Overrun();
    return false;
  }
  time_code_seconds = static_cast<uint8_t>(r.ReadBits(6));
  time_code_pictures = static_cast<uint8_t>(r.ReadBits(6));
  closed_gop = static_cast<uint8_t>(r.ReadBits(1));
  broken_link = static_cast<uint8_t>(r.ReadBits(1));
  if (r.Overrun()) {
    truncated_ = true;
    return false;
  }
  valid_ = time_code_hours <= 23 && time_code_minutes <= 59 && time_code_seconds <= 59 && time_code_pictures <= 59;
  return valid_;
}

}  // namespace SPL_VES
