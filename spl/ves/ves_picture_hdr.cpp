#include "spl/ves/ves_picture_hdr.h"

#include "spl/bitstream_reader.h"
#include "spl/ves/ves_start_code.h"

namespace SPL_VES {

bool VESPictureHdr::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  picture_coding_type = 0;
  if (!IsStartCode(data, size, kPictureStartCode)) return false;
  SPL::BitstreamReader r(data + 4, size - 4);
  temporal_reference = static_cast<uint16_t>(r.ReadBits(10));
  const int32_t type = static_cast<int32_t>(r.ReadBits(3));
  vbv_delay = static_cast<uint16_t>(r.ReadBits(16));
  if (type == Picture_P || type == Picture_B) {
    full_pel_forward_vector = static_cast<int32_t>(r.ReadBits(1));
    forward_f_code = static_cast<uint8_t>(r.ReadBits(3));
  }
  if (type == Picture_B) {
    full_pel_backward_vector = static_cast<int32_t>(r.ReadBits(1));
    backward_f_code = static_cast<uint8_t>(r.ReadBits(3));
  }
  if (r.Overrun()) {
    truncated_ = true;
    return false;
  }
  if (type < Picture_I || type > Picture_D) return false;
  picture_coding_type = type;
  valid_ = true;
  return true;
}

}  // namespace SPL_VES
