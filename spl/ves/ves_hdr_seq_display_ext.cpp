/*
 * Parses the display extension in stream order from behind the start code. The three colour fields
 * are present only when their flag is set, so the position of the sizes depends on it.
 */
#include "spl/ves/ves_hdr_seq_display_ext.h"

#include "spl/bitstream_reader.h"
#include "spl/ves/ves_start_code.h"

namespace SPL_VES {

bool VESHdrSeqDisplayExt::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (!IsExtension(data, size, kSequenceDisplayExtensionId)) return false;
  SPL::BitstreamReader r(data + 4, size - 4);
  // The extension identifier, already checked by IsExtension.
  r.SkipBits(4);
  video_format = static_cast<uint8_t>(r.ReadBits(3));
  colour_description = static_cast<int32_t>(r.ReadBits(1));
  if (colour_description) {
    colour_primaries = static_cast<uint8_t>(r.ReadBits(8));
    transfer_characteristics = static_cast<uint8_t>(r.ReadBits(8));
    matrix_coefficients = static_cast<uint8_t>(r.ReadBits(8));
  }
  display_horizontal_size = static_cast<uint16_t>(r.ReadBits(14));
  marker_bit = static_cast<int32_t>(r.ReadBits(1));
  if (!marker_bit) {
    // A marker bit beyond the data counts as truncation, one that is 0 does not.
    truncated_ = r.Overrun();
    return false;
  }
  display_vertical_size = static_cast<uint16_t>(r.ReadBits(14));
  truncated_ = r.Overrun();
  valid_ = !truncated_;
  return valid_;
}

}  // namespace SPL_VES
