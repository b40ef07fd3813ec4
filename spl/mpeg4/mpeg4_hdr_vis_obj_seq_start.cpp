/*
 * Reads the single byte that follows the start code; a unit that ends right after the code is
 * marked truncated, which sets it apart from one with another start code.
 */
#include "spl/mpeg4/mpeg4_hdr_vis_obj_seq_start.h"

#include "spl/bitstream_reader.h"
#include "spl/mpeg4/mpeg4_start_code.h"

namespace SPL_MPEG4 {

bool MPEG4HdrVisObjSeqStart::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  profile_and_level_indication = 0;
  if (!IsStartCode(data, size, kVisualObjectSequenceStartCode)) return false;
  SPL::BitstreamReader r(data + 4, size - 4);
  profile_and_level_indication = static_cast<uint8_t>(r.ReadBits(8));
  if (r.Overrun()) {
    truncated_ = true;
    return false;
  }
  valid_ = true;
  return true;
}

}  // namespace SPL_MPEG4
