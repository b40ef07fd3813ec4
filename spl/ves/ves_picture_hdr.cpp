/*
 * Parses a picture header: a fixed 29-bit part, then the vector fields its coding type calls for.
 * The type is stored only after all checks, so a failed parse leaves picture_coding_type at 0.
 */
#include "spl/ves/ves_picture_hdr.h"

#include "spl/bitstream_reader.h"
#include "spl/ves/ves_start_code.h"

namespace SPL_VES {

bool VESPictureHdr::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  picture_coding_type = 0;
  unreadableType_ = false;
  if (!IsStartCode(data, size, kPictureStartCode)) return false;
  SPL::BitstreamReader r(data + 4, size - 4);
  // temporal_reference, picture_coding_type and vbv_delay in one read.
  const uint32_t head = r.ReadBits(29);
  // The top 10 bits are the temporal reference, the next 3 the type and the low 16 vbv_delay.
  temporal_reference = static_cast<uint16_t>(head >> 19);
  const int32_t type = static_cast<int32_t>(head >> 16 & 7);
  vbv_delay = static_cast<uint16_t>(head & 0xFFFF);
  if (type == Picture_P || type == Picture_B) {
    const uint32_t forward = r.ReadBits(4);
    full_pel_forward_vector = static_cast<int32_t>(forward >> 3);
    forward_f_code = static_cast<uint8_t>(forward & 7);
  }
  if (type == Picture_B) {
    const uint32_t backward = r.ReadBits(4);
    full_pel_backward_vector = static_cast<int32_t>(backward >> 3);
    backward_f_code = static_cast<uint8_t>(backward & 7);
  }
  // Tested before the type, so that a header cut short is reported as truncated and not as
  // damaged.
  if (r.Overrun()) {
    truncated_ = true;
    return false;
  }
  if (type < Picture_I || type > Picture_D) {
    unreadableType_ = true;
    return false;
  }
  picture_coding_type = type;
  valid_ = true;
  return true;
}

}  // namespace SPL_VES
