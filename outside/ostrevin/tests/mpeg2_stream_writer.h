#pragma once
// Writes small MPEG-1/MPEG-2 video streams bit by bit for the walker's
// tests: headers with the fields the walk depends on, slices, and
// macroblock codes given as strings of '0' and '1'.

#include <cstdint>
#include <string_view>
#include <vector>

#include "tests/support/bit_writer.h"

namespace ostrevin_test {

struct SequenceFields {
  int width = 48, height = 32;
  bool mpeg2 = true;
  int chroma_format = 1;
  bool progressive_sequence = true;
};

struct PictureFields {
  int temporal_reference = 0;
  int type = 1;  // 1 I, 2 P, 3 B, 4 D
  // MPEG-1: forward_f_code, backward_f_code and the full-pel flags.
  int forward_f_code = 1, backward_f_code = 1;
  bool full_pel_forward = false, full_pel_backward = false;
  // MPEG-2 picture_coding_extension.
  int f_code[2][2] = {{15, 15}, {15, 15}};
  int picture_structure = 3;
  bool top_field_first = false;
  bool frame_pred_frame_dct = true;
  bool concealment_motion_vectors = false;
  bool intra_vlc_format = false;
  bool progressive_frame = true;
};

class Mpeg2StreamWriter {
 public:
  Mpeg2StreamWriter& Sequence(const SequenceFields& fields);
  Mpeg2StreamWriter& Gop();
  Mpeg2StreamWriter& Picture(const PictureFields& fields);
  // slice_start_code row + 1, quantiser_scale_code, no extra information.
  Mpeg2StreamWriter& Slice(int row, int quantiser);
  // Codes as written in the standard's tables, e.g. "0010" "1".
  Mpeg2StreamWriter& Code(std::string_view bits);
  Mpeg2StreamWriter& Bits(uint32_t value, int count);
  // Zero bits up to the next byte, as before any start code.
  Mpeg2StreamWriter& Align();
  std::vector<uint8_t> End();

  // Byte offset of the first slice start code after the last picture header.
  size_t PictureSlicesBegin() const { return picture_; }
  size_t Size() const { return bits_.Data().size(); }

 private:
  SequenceFields sequence_;
  test_support::BitWriter bits_;
  size_t picture_ = 0;
  bool wantPicture_ = false;
};

}  // namespace ostrevin_test
