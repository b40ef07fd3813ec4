/*
 * Builds a stream front to back in one bit buffer, each call appending its part and returning the
 * writer so that calls chain. Sequence keeps its fields because Picture reads them to decide
 * whether a coding extension follows, so it has to come first. Slice leaves the buffer in mid-byte
 * for the macroblock codes that Code and Bits append; the next header, or End, pads them with
 * zeros.
 */
#include "outside/ostrevin/tests/mpeg2_stream_writer.h"

namespace ostrevin_test {

Mpeg2StreamWriter& Mpeg2StreamWriter::Sequence(const SequenceFields& fields) {
  sequence_ = fields;
  Align();
  bits_.StartCode(0xB3)
      .Bits(fields.width, 12)
      .Bits(fields.height, 12)
      .Bits(1, 4)        // square samples
      .Bits(3, 4)        // 25 pictures/s
      .Bits(20000, 18)   // bit_rate_value
      .Bit(true)         // marker
      .Bits(112, 10)     // vbv_buffer_size_value
      .Bits(0, 3);       // constrained, no matrices
  if (fields.mpeg2) {
    bits_.AlignZero().StartCode(0xB5).Bits(1, 4).Bits(fields.chroma_format == 1 ? 0x48 : 0x85, 8);
    // The size extensions are written as zero, so width and height have to fit the 12 bits each
    // has in the sequence header: 4095 at most.
    bits_.Bit(fields.progressive_sequence).Bits(fields.chroma_format, 2).Bits(0, 4).Bits(0, 12).Bit(true);
    bits_.Bits(0, 8).Bit(true).Bits(0, 7);  // vbv extension, low_delay, frame rate extension
  }
  return Align();
}

Mpeg2StreamWriter& Mpeg2StreamWriter::Gop() {
  Align();
  // The time code is zero but for bit 12, the marker between the minutes and the twelve bits of
  // seconds and pictures; closed_gop is 1, broken_link 0.
  bits_.StartCode(0xB8).Bits(1 << 12, 25).Bit(true).Bit(false);
  return Align();
}

Mpeg2StreamWriter& Mpeg2StreamWriter::Picture(const PictureFields& f) {
  Align();
  bits_.StartCode(0x00).Bits(f.temporal_reference, 10).Bits(f.type, 3).Bits(0xFFFF, 16);
  if (f.type == 2 || f.type == 3) bits_.Bit(f.full_pel_forward).Bits(f.forward_f_code, 3);
  if (f.type == 3) bits_.Bit(f.full_pel_backward).Bits(f.backward_f_code, 3);
  bits_.Bit(false);
  if (sequence_.mpeg2) {
    bits_.AlignZero().StartCode(0xB5).Bits(8, 4);
    for (const auto& direction : f.f_code)
      for (int code : direction) bits_.Bits(code, 4);
    bits_.Bits(0, 2).Bits(f.picture_structure, 2).Bit(f.top_field_first).Bit(f.frame_pred_frame_dct);
    bits_.Bit(f.concealment_motion_vectors).Bit(false).Bit(f.intra_vlc_format).Bit(false).Bit(false);
    bits_.Bit(f.progressive_frame).Bit(f.progressive_frame).Bit(false);  // chroma_420_type, progressive_frame
  }
  Align();
  wantPicture_ = true;
  return *this;
}

Mpeg2StreamWriter& Mpeg2StreamWriter::Slice(int row, int quantiser) {
  Align();
  // Taken after the padding and before the start code is written, and only for the first slice
  // after a picture header.
  if (wantPicture_) picture_ = bits_.Data().size();
  wantPicture_ = false;
  // Slice start codes run from 0x01 to 0xAF, so row has to be 0 to 174.
  bits_.StartCode(static_cast<uint8_t>(row + 1)).Bits(quantiser, 5).Bit(false);
  return *this;
}

Mpeg2StreamWriter& Mpeg2StreamWriter::Code(std::string_view code) {
  // Characters other than 0 and 1 are passed over, so spaces can group a code's parts.
  for (char c : code)
    if (c == '0' || c == '1') bits_.Bit(c == '1');
  return *this;
}

Mpeg2StreamWriter& Mpeg2StreamWriter::Bits(uint32_t value, int count) {
  bits_.Bits(value, count);
  return *this;
}

Mpeg2StreamWriter& Mpeg2StreamWriter::Align() {
  bits_.AlignZero();
  return *this;
}

std::vector<uint8_t> Mpeg2StreamWriter::End() {
  Align();
  bits_.StartCode(0xB7);
  return bits_.Take();
}

}  // namespace ostrevin_test
