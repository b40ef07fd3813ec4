/*
 * Turns H.264 header structures into complete NAL units for tests. The Make functions fill a
 * structure with small defaults, the Bytes functions run its Syntax method through an
 * H264SyntaxWriter into a BitWriter, and NalUnit wraps the resulting RBSP. Writers take the
 * structure by value, so Syntax works on a copy and the caller's header stays as it was. Write a
 * picture parameter set or slice with the same sets it is parsed with later, because they decide
 * which fields are present.
 */
#include "spl/tests/h264_builder.h"

#include <gtest/gtest.h>

#include "spl/tests/h264_syntax_io.h"
#include "tests/support/bit_writer.h"

namespace spl_test::h264 {

using namespace SPL_H264;
using test_support::BitWriter;

namespace {

// Coded-looking slice data without zero bytes.
const std::vector<uint8_t> kSliceData = {0x8F, 0x3C, 0xA5, 0x5A, 0x96, 0x69, 0xC3, 0x3C};

// Five bits get a one bit and two zero bits. A payload that already ends on a byte gets nothing,
// unlike RBSP trailing bits, which are added even then.
std::vector<uint8_t> Payload(BitWriter& w) {
  if (!w.Aligned()) {
    w.Bit(true);
    w.AlignZero();
  }
  return w.Take();
}

// The last byte is below 255 and ends the run, so a multiple of 255 needs a closing zero: 255
// gives FF 00, 300 gives FF 2D.
void ByteRun(BitWriter& w, uint32_t value) {
  for (; value >= 255; value -= 255) w.Bits(0xFF, 8);
  w.Bits(value, 8);
}

}  // namespace

std::vector<uint8_t> NalUnit(uint8_t headerByte, const std::vector<uint8_t>& rbsp, bool longStartCode) {
  std::vector<uint8_t> unit = longStartCode ? std::vector<uint8_t>{0, 0, 0, 1} : std::vector<uint8_t>{0, 0, 1};
  unit.push_back(headerByte);
  // Only the RBSP is escaped; escaping the start code as well would destroy it.
  test_support::Append(unit, test_support::AddEmulationPrevention(rbsp));
  return unit;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& part : parts) test_support::Append(out, part);
  return out;
}

H264HdrSeqParSet MakeSeqParSet(uint32_t id) {
  H264HdrSeqParSet sps;
  sps.profile_idc = 77;
  sps.level_idc = 30;
  sps.seq_parameter_set_id = id;
  sps.log2_max_frame_num_minus4 = 0;
  sps.pic_order_cnt_type = 0;
  sps.log2_max_pic_order_cnt_lsb_minus4 = 4;
  sps.num_ref_frames = 2;
  sps.pic_width_in_mbs_minus1 = 21;
  sps.pic_height_in_map_units_minus1 = 17;
  // With frames only, a map unit is one macroblock row, so 17 above means 18 rows, or 288 luma
  // lines.
  sps.frame_mbs_only_flag = 1;
  sps.direct_8x8_inference_flag = 1;
  return sps;
}

H264HdrPictParSet MakePictParSet(uint32_t id, uint32_t spsId) {
  H264HdrPictParSet pps;
  pps.pic_parameter_set_id = id;
  pps.seq_parameter_set_id = spsId;
  pps.deblocking_filter_control_present_flag = 1;
  return pps;
}

H264HdrSlice MakeSlice(uint8_t sliceType, uint32_t ppsId) {
  H264HdrSlice slice;
  slice.slice_type = sliceType;
  slice.pic_parameter_set_id = ppsId;
  return slice;
}

std::vector<uint8_t> SeqParSetBytes(H264HdrSeqParSet sps) {
  BitWriter w;
  H264SyntaxWriter io(w);
  sps.Syntax(io);
  w.Trailing();
  return NalUnit(NalByte(3, NalSeqParSet), w.Take());
}

H264HdrSeqParSet Parsed(const H264HdrSeqParSet& sps) {
  const std::vector<uint8_t> bytes = SeqParSetBytes(sps);
  H264HdrSeqParSet parsed;
  // A failed parse is reported but does not stop the test, and the header is returned all the
  // same.
  EXPECT_TRUE(parsed.Parse(bytes.data(), static_cast<uint32_t>(bytes.size())));
  return parsed;
}

H264HdrPictParSet Parsed(const H264HdrPictParSet& pps, const H264HdrSeqParSet* sps) {
  const std::vector<uint8_t> bytes = PictParSetBytes(pps, sps);
  H264HdrPictParSet parsed;
  EXPECT_TRUE(parsed.Parse(bytes.data(), static_cast<uint32_t>(bytes.size()), sps));
  return parsed;
}

std::vector<uint8_t> PictParSetBytes(H264HdrPictParSet pps, const H264HdrSeqParSet* sps) {
  BitWriter w;
  H264SyntaxWriter io(w);
  pps.Syntax(io, sps);
  w.Trailing();
  return NalUnit(NalByte(3, NalPictParSet), w.Take());
}

std::vector<uint8_t> SliceHeaderBits(H264HdrSlice slice, const H264HdrSeqParSet& sps, const H264HdrPictParSet& pps,
                                     uint8_t nalRefIdc, uint8_t nalType) {
  // Both values belong to the NAL header, yet they must be set before Syntax runs: idr_pic_id is
  // present only in IDR slices and reference marking only when nal_ref_idc is not 0.
  slice.nal_ref_idc = nalRefIdc;
  slice.nal_unit_type = nalType;
  BitWriter w;
  H264SyntaxWriter io(w);
  slice.Syntax(io, sps, pps);
  // CABAC slice data starts on a byte boundary, reached with one bits.
  if (!w.Aligned()) w.AlignOnes();
  return w.Take();
}

std::vector<uint8_t> SliceBytes(H264HdrSlice slice, const H264HdrSeqParSet& sps, const H264HdrPictParSet& pps,
                                uint8_t nalHeader, bool longStartCode) {
  // 0x65 splits into nal_ref_idc 3 and type 5, 0x41 into 2 and 1.
  std::vector<uint8_t> rbsp = SliceHeaderBits(slice, sps, pps, nalHeader >> 5 & 3, nalHeader & 0x1F);
  test_support::Append(rbsp, kSliceData);
  // The data ends on a byte, so the stop bit takes a whole byte of its own.
  rbsp.push_back(0x80);
  return NalUnit(nalHeader, rbsp, longStartCode);
}

std::vector<uint8_t> SeiBytes(const std::vector<SeiPayload>& messages) {
  BitWriter w;
  for (const SeiPayload& m : messages) {
    ByteRun(w, m.type);
    // The size counts payload bytes before emulation prevention, which NalUnit inserts afterwards.
    ByteRun(w, static_cast<uint32_t>(m.bytes.size()));
    w.Bytes(m.bytes);
  }
  w.Trailing();
  return NalUnit(NalByte(0, NalSei), w.Take());
}

std::vector<uint8_t> BufferingPeriodPayload(H264SeiBufferingPeriod bp, const H264HdrSeqParSet& sps) {
  BitWriter w;
  H264SyntaxWriter io(w);
  // The lookup returns the given set for whatever id the message names.
  bp.Syntax(io, [&sps](uint32_t) { return &sps; });
  return Payload(w);
}

// Gives the MessagePayload template in the header access to Payload, which is local to this source
// file.
std::vector<uint8_t> PaddedPayload(BitWriter& w) { return Payload(w); }

std::vector<uint8_t> PicTimingPayload(H264SeiPicTiming pt, const H264HdrSeqParSet& sps) {
  BitWriter w;
  H264SyntaxWriter io(w);
  pt.Syntax(io, sps);
  return Payload(w);
}

std::vector<uint8_t> AccessUnitDelimiterBytes(uint8_t primaryPicType) {
  BitWriter w;
  // Type 0 gives 000, then the stop bit and zeros: one byte, 0x10.
  w.Bits(primaryPicType, 3);
  w.Trailing();
  return NalUnit(NalByte(0, NalAccessUnitDelimiter), w.Take());
}

std::vector<uint8_t> FillerBytes(uint32_t count) {
  std::vector<uint8_t> rbsp(count, 0xFF);
  rbsp.push_back(0x80);
  return NalUnit(NalByte(0, NalFiller), rbsp);
}

// The RBSP is empty, so the unit is just the start code and the header byte, five bytes in all.
std::vector<uint8_t> EndOfSequenceBytes() { return NalUnit(NalByte(0, NalEndOfSequence), {}); }

}  // namespace spl_test::h264
