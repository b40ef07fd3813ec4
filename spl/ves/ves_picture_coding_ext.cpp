/*
 * Unpacks the picture coding extension from two fixed reads and an optional tail, and derives a
 * coding type from the f_codes. The derivation uses the array that Parse fills, so it tells
 * something about a picture only after its extension was parsed.
 */
#include "spl/ves/ves_picture_coding_ext.h"

#include "spl/ves/ves_picture_hdr.h"

#include "spl/bitstream_reader.h"
#include "spl/ves/ves_start_code.h"

namespace SPL_VES {

bool VESPictureCodingExt::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (!IsExtension(data, size, kPictureCodingExtensionId)) return false;
  SPL::BitstreamReader r(data + 4, size - 4);
  // The fixed part in two reads (this runs for every picture): the
  // identifier and the four f_codes, then precision, structure and flags.
  const uint32_t codes = r.ReadBits(20);
  // The first code lies highest, below the identifier in bits 16 to 19. For i = 2 the shift is 4
  // and the value goes to f_code[1][0].
  for (int i = 0; i < 4; ++i) f_code[i / 2][i % 2] = static_cast<uint8_t>(codes >> (12 - 4 * i) & 0xF);
  const uint32_t flags = r.ReadBits(14);
  intra_dc_precision = static_cast<uint8_t>(flags >> 12 & 3);
  picture_structure = static_cast<uint8_t>(flags >> 10 & 3);
  top_field_first = static_cast<int32_t>(flags >> 9 & 1);
  frame_pred_frame_dct = static_cast<int32_t>(flags >> 8 & 1);
  concealment_motion_vectors = static_cast<int32_t>(flags >> 7 & 1);
  q_scale_type = static_cast<int32_t>(flags >> 6 & 1);
  intra_vlc_format = static_cast<int32_t>(flags >> 5 & 1);
  alternate_scan = static_cast<int32_t>(flags >> 4 & 1);
  repeat_first_field = static_cast<int32_t>(flags >> 3 & 1);
  chroma_420_type = static_cast<int32_t>(flags >> 2 & 1);
  progressive_frame = static_cast<int32_t>(flags >> 1 & 1);
  composite_display_flag = static_cast<int32_t>(flags & 1);
  if (composite_display_flag) {
    v_axis = static_cast<int32_t>(r.ReadBits(1));
    field_sequence = static_cast<uint8_t>(r.ReadBits(3));
    sub_carrier = static_cast<int32_t>(r.ReadBits(1));
    burst_amplitude = static_cast<uint8_t>(r.ReadBits(7));
    sub_carrier_phase = static_cast<uint8_t>(r.ReadBits(8));
  }
  // One check after the last read covers the fixed part and the optional fields alike.
  truncated_ = r.Overrun();
  valid_ = !truncated_;
  return valid_;
}

int32_t VESPictureCodingExt::CodingTypeOfFCodes() const {
  const bool forward = f_code[0][0] != 15 || f_code[0][1] != 15;
  const bool backward = f_code[1][0] != 15 || f_code[1][1] != 15;
  // Backward is tested first because a B picture can use the forward direction too: codes {3, 3}
  // and {2, 2} give Picture_B, {3, 3} and {15, 15} give Picture_P.
  if (backward) return Picture_B;
  return forward ? Picture_P : Picture_I;
}

}  // namespace SPL_VES
