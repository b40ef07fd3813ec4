/*
 * Writes each header as a start code followed by its fields in bitstream order, through a
 * BitWriter that lives for one call. Values go in as the caller gives them, marker bits included,
 * so a test can also build a header that breaks the syntax. Concat then joins the units into a
 * stream.
 */
#include "spl/tests/ves_builder.h"

#include "tests/support/bit_writer.h"

namespace spl_test {

using test_support::BitWriter;

std::vector<uint8_t> SeqHdrBytes(const SeqHdrFields& f) {
  BitWriter w;
  w.StartCode(0xB3).Bits(f.width, 12).Bits(f.height, 12).Bits(f.aspect, 4).Bits(f.frameRateCode, 4);
  w.Bits(f.bitRate, 18).Bits(f.marker, 1).Bits(f.vbv, 10).Bits(f.constrained, 1);
  // Each matrix follows its own flag bit, and an empty vector writes the flag as 0 and nothing
  // more. Without matrices the fields take 64 bits, so the header is 12 bytes long.
  w.Bit(!f.intraMatrix.empty());
  for (uint8_t v : f.intraMatrix) w.Bits(v, 8);
  w.Bit(!f.nonIntraMatrix.empty());
  for (uint8_t v : f.nonIntraMatrix) w.Bits(v, 8);
  return w.AlignZero().Take();
}

std::vector<uint8_t> SeqExtBytes(const SeqExtFields& f) {
  BitWriter w;
  w.StartCode(0xB5).Bits(1, 4).Bits(f.profileAndLevel, 8).Bits(f.progressive, 1).Bits(f.chroma, 2);
  w.Bits(f.hExt, 2).Bits(f.vExt, 2).Bits(f.bitRateExt, 12).Bits(f.marker, 1).Bits(f.vbvExt, 8);
  w.Bits(f.lowDelay, 1).Bits(f.rateN, 2).Bits(f.rateD, 5);
  return w.AlignZero().Take();
}

std::vector<uint8_t> GopBytes(const GopFields& f) {
  BitWriter w;
  w.StartCode(0xB8).Bits(f.drop, 1).Bits(f.hours, 5).Bits(f.minutes, 6).Bits(f.marker, 1).Bits(f.seconds, 6);
  w.Bits(f.pictures, 6).Bits(f.closed, 1).Bits(f.broken, 1);
  return w.AlignZero().Take();
}

std::vector<uint8_t> PictureBytes(const PictureFields& f) {
  BitWriter w;
  w.StartCode(0x00).Bits(f.temporalReference, 10).Bits(f.type, 3).Bits(f.vbvDelay, 16);
  if (f.type == 2 || f.type == 3) w.Bits(f.fullPelForward, 1).Bits(f.forwardCode, 3);
  if (f.type == 3) w.Bits(f.fullPelBackward, 1).Bits(f.backwardCode, 3);
  w.Bit(false);  // extra_bit_picture
  return w.AlignZero().Take();
}

std::vector<uint8_t> PictureCodingExtBytes(const PictureCodingExtFields& f) {
  BitWriter w;
  w.StartCode(0xB5).Bits(8, 4);
  for (uint32_t code : f.fCode) w.Bits(code, 4);
  w.Bits(f.dcPrecision, 2).Bits(f.structure, 2).Bits(f.topFieldFirst, 1).Bits(f.framePredDct, 1);
  w.Bits(f.concealment, 1).Bits(f.qScaleType, 1).Bits(f.intraVlc, 1).Bits(f.alternateScan, 1);
  w.Bits(f.repeatFirstField, 1).Bits(f.chroma420, 1).Bits(f.progressiveFrame, 1).Bits(f.composite, 1);
  // The composite fields add 20 bits, and are present only when the flag just written is set.
  if (f.composite) {
    w.Bits(f.vAxis, 1).Bits(f.fieldSequence, 3).Bits(f.subCarrier, 1).Bits(f.burstAmplitude, 7);
    w.Bits(f.subCarrierPhase, 8);
  }
  return w.AlignZero().Take();
}

std::vector<uint8_t> SeqDisplayExtBytes(const SeqDisplayExtFields& f) {
  BitWriter w;
  w.StartCode(0xB5).Bits(2, 4).Bits(f.videoFormat, 3).Bits(f.colourDescription, 1);
  if (f.colourDescription) w.Bits(f.primaries, 8).Bits(f.transfer, 8).Bits(f.matrix, 8);
  w.Bits(f.displayWidth, 14).Bits(f.marker, 1).Bits(f.displayHeight, 14);
  return w.AlignZero().Take();
}

std::vector<uint8_t> UserDataBytes() { return BitWriter().StartCode(0xB2).Bytes({'u', 's', 'e', 'r'}).Take(); }

// The 4-bit identifier and 20 bits of filling make three whole bytes, so no alignment is needed.
std::vector<uint8_t> ExtensionBytes(uint32_t id) {
  return BitWriter().StartCode(0xB5).Bits(id, 4).Bits(0x5A5A5, 20).Take();
}

// The row is itself the start code value, from 0x01 to 0xAF for slices. The payload has no zero
// byte and so cannot imitate a start code.
std::vector<uint8_t> SliceBytes(uint32_t row) {
  return BitWriter().StartCode(static_cast<uint8_t>(row)).Bytes({0x13, 0xF8, 0x7D, 0x29, 0x40, 0x80, 0x21, 0x99}).Take();
}

std::vector<uint8_t> SequenceEndBytes() { return BitWriter().StartCode(0xB7).Take(); }

std::vector<uint8_t> Concat(const std::vector<std::vector<uint8_t>>& parts) {
  std::vector<uint8_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

}  // namespace spl_test
