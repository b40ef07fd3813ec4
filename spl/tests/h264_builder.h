#pragma once
// H.264 NAL units built from header structures with the syntax writer, for
// streams no encoder makes (picture order count type 1, field pictures,
// several picture parameter sets, explicit weights, damaged lists). Every
// unit comes with a start code and emulation prevention.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "spl/h264/h264_hdr_pict_par_set.h"
#include "spl/h264/h264_hdr_seq_par_set.h"
#include "spl/h264/h264_hdr_slice.h"
#include "spl/h264/h264_sei_buffering_period.h"
#include "spl/h264/h264_sei_pic_timing.h"
#include "spl/tests/h264_syntax_io.h"
#include "tests/support/bit_writer.h"

namespace spl_test::h264 {

constexpr uint8_t NalByte(uint8_t refIdc, uint8_t type) { return static_cast<uint8_t>(refIdc << 5 | type); }

// Start code (00 00 00 01, or 00 00 01), the header byte and the RBSP with
// emulation-prevention bytes inserted.
std::vector<uint8_t> NalUnit(uint8_t headerByte, const std::vector<uint8_t>& rbsp, bool longStartCode = true);

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts);

// Main profile 22x18 macroblocks, frames only, picture order count type 0
// with 8 lsb bits, 4 bits of frame_num, no VUI.
SPL_H264::H264HdrSeqParSet MakeSeqParSet(uint32_t id = 0);
// CAVLC, one slice group, no weights, deblocking control present.
SPL_H264::H264HdrPictParSet MakePictParSet(uint32_t id = 0, uint32_t spsId = 0);
// A slice of the given type at macroblock 0.
SPL_H264::H264HdrSlice MakeSlice(uint8_t sliceType, uint32_t ppsId = 0);

std::vector<uint8_t> SeqParSetBytes(SPL_H264::H264HdrSeqParSet sps);
// The set written and parsed back: a valid header, as a stream gives it.
SPL_H264::H264HdrSeqParSet Parsed(const SPL_H264::H264HdrSeqParSet& sps);
SPL_H264::H264HdrPictParSet Parsed(const SPL_H264::H264HdrPictParSet& pps, const SPL_H264::H264HdrSeqParSet* sps = nullptr);
std::vector<uint8_t> PictParSetBytes(SPL_H264::H264HdrPictParSet pps, const SPL_H264::H264HdrSeqParSet* sps = nullptr);
// The header, then a few bytes of slice data. nalHeader gives nal_ref_idc
// and nal_unit_type (0x65 IDR, 0x41 reference, 0x01 non-reference).
std::vector<uint8_t> SliceBytes(SPL_H264::H264HdrSlice slice, const SPL_H264::H264HdrSeqParSet& sps,
                                const SPL_H264::H264HdrPictParSet& pps, uint8_t nalHeader, bool longStartCode = true);
// The RBSP of a slice header (no trailing bits), for cases that continue it
// by hand.
std::vector<uint8_t> SliceHeaderBits(SPL_H264::H264HdrSlice slice, const SPL_H264::H264HdrSeqParSet& sps,
                                     const SPL_H264::H264HdrPictParSet& pps, uint8_t nalRefIdc, uint8_t nalType);

struct SeiPayload {
  uint32_t type;
  std::vector<uint8_t> bytes;
};
// An SEI unit of the given messages; types and sizes above 254 take 0xFF
// bytes.
std::vector<uint8_t> SeiBytes(const std::vector<SeiPayload>& messages);
// Payload bytes of a message, padded as sei_payload() pads (a one bit, then
// zero bits to the byte boundary) when it does not end on one.
// The bits written so far, padded as above.
std::vector<uint8_t> PaddedPayload(test_support::BitWriter& w);
// Payload bytes of any message with a Syntax(io, context...) template.
template <class Message, class... Context>
std::vector<uint8_t> MessagePayload(Message message, const Context&... context) {
  test_support::BitWriter w;
  H264SyntaxWriter io(w);
  message.Syntax(io, context...);
  return PaddedPayload(w);
}
std::vector<uint8_t> BufferingPeriodPayload(SPL_H264::H264SeiBufferingPeriod bp, const SPL_H264::H264HdrSeqParSet& sps);
std::vector<uint8_t> PicTimingPayload(SPL_H264::H264SeiPicTiming pt, const SPL_H264::H264HdrSeqParSet& sps);

std::vector<uint8_t> AccessUnitDelimiterBytes(uint8_t primaryPicType);
std::vector<uint8_t> FillerBytes(uint32_t count);
std::vector<uint8_t> EndOfSequenceBytes();

}  // namespace spl_test::h264
