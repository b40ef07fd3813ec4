/*
 * Reads the visual object header in one forward pass, entering each optional group only when the
 * flag or object type before it calls for it. Fields that are not coded keep their defaults, and a
 * single overrun check at the end covers all the reads.
 */
#include "spl/mpeg4/mpeg4_hdr_vis_obj_start.h"

#include "spl/bitstream_reader.h"
#include "spl/mpeg4/mpeg4_start_code.h"

namespace SPL_MPEG4 {

bool MPEG4HdrVisObjStart::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  *this = MPEG4HdrVisObjStart();
  if (!IsStartCode(data, size, kVisualObjectStartCode)) return false;
  SPL::BitstreamReader r(data + 4, size - 4);
  // Set before the flag is read, so a header without an identifier reports version 1 and not the
  // field's default of 0.
  visual_object_verid = 1;
  is_visual_object_identifier = r.ReadFlag();
  if (is_visual_object_identifier) {
    visual_object_verid = static_cast<uint8_t>(r.ReadBits(4));
    visual_object_priority = static_cast<uint8_t>(r.ReadBits(3));
  }
  visual_object_type = static_cast<uint8_t>(r.ReadBits(4));
  if (visual_object_type == VisualObject_Video || visual_object_type == VisualObject_StillTexture) {
    video_signal_type = r.ReadFlag();
    if (video_signal_type) {
      video_format = static_cast<int32_t>(r.ReadBits(3));
      video_range = r.ReadFlag();
      colour_description = r.ReadFlag();
      if (colour_description) {
        colour_primaries = static_cast<uint8_t>(r.ReadBits(8));
        transfer_characteristics = static_cast<uint8_t>(r.ReadBits(8));
        matrix_coefficients = static_cast<uint8_t>(r.ReadBits(8));
      }
    }
  }
  if (r.Overrun()) {
    truncated_ = true;
    return false;
  }
  valid_ = true;
  return true;
}

}  // namespace SPL_MPEG4
