#pragma once
// What every H.264 header begins with: the byte-stream start code (Annex B)
// and the NAL unit header byte (7.3.1). Headers parse either from a start
// code (Parse) or from the NAL header byte on, as length-prefixed containers
// carry them (ParseNal).

#include <cstdint>

#include "spl/base_header_simple.h"
#include "spl/h264/h264_syntax.h"

namespace SPL_H264 {

// nal_unit_type values (Table 7-1) the library reads.
enum E_H264NalUnitType : uint8_t {
  NalSlice = 1,
  NalSliceIdr = 5,
  NalSei = 6,
  NalSeqParSet = 7,
  NalPictParSet = 8,
  NalAccessUnitDelimiter = 9,
  NalEndOfSequence = 10,
  NalEndOfStream = 11,
  NalFiller = 12,
};

// 4 for 00 00 00 01, 3 for 00 00 01 at data, else 0. Inline, as the
// header read below: both run for every unit.
inline uint32_t StartCodeLength(const uint8_t* data, uint32_t size) {
  if (!data || size < 3 || data[0] != 0 || data[1] != 0) return 0;
  if (data[2] == 1) return 3;
  return size >= 4 && data[2] == 0 && data[3] == 1 ? 4 : 0;
}

// Where the NAL unit at nal ends in a byte stream: at the first 00 00 00,
// 00 00 01 or 00 00 02, which cannot occur inside a unit (7.4.1). Null when
// the data ends first.
const uint8_t* FindNalEnd(const uint8_t* nal, uint32_t size);

// The size of the unit at nal in a byte stream: up to the next start code,
// or all of size when the data ends first (a unit read at the end of input).
inline uint32_t NalUnitSize(const uint8_t* nal, uint32_t size) {
  const uint8_t* end = FindNalEnd(nal, size);
  return end ? static_cast<uint32_t>(end - nal) : size;
}

class H264NalHeader : public SPL::BaseHeaderSimple {
 public:
  void Reset() override {
    BaseHeaderSimple::Reset();
    start_code_length = 0;
    nal_ref_idc = 0;
    nal_unit_type = 0;
  }

  uint8_t start_code_length = 0;  // 4, 3, or 0 for a unit parsed without one
  uint8_t nal_ref_idc = 0;
  uint8_t nal_unit_type = 0;

 protected:
  // Reads the NAL header byte at nal[0]; false for an empty unit or a set
  // forbidden_zero_bit.
  bool ReadNalHeader(const uint8_t* nal, uint32_t size) {
    if (!nal || size == 0) return false;
    const uint8_t b = nal[0];
    nal_ref_idc = static_cast<uint8_t>((b >> 5) & 3);
    nal_unit_type = static_cast<uint8_t>(b & 0x1F);
    return (b & 0x80) == 0;
  }
  // The one check at the end of a parse: valid when every read stayed inside
  // the unit and every value in range; truncated when a read ran past data
  // that ended before the unit did (more bytes may complete it).
  template <class IO, class BitReader>
  bool Conclude(const IO& io, const BitReader& bits) {
    valid_ = io.Ok();
    truncated_ = !valid_ && bits.Overrun() && !bits.EndFound();
    return valid_;
  }
};

// A reader over the payload after the NAL header byte at nal[0].
H264BitstreamReader PayloadReader(const uint8_t* nal, uint32_t size);

// A header parse from a start code: the NAL-level parse of the unit after
// the code, with start_code_length set. Header supplies ParseNal.
template <class Header, class... Context>
bool ParseAfterStartCode(Header& header, const uint8_t* data, uint32_t size, const Context&... context) {
  const uint32_t length = StartCodeLength(data, size);
  if (length == 0) {
    header.Reset();
    return false;
  }
  const bool ok = header.ParseNal(data + length, size - length, context...);
  header.start_code_length = static_cast<uint8_t>(length);
  return ok;
}

}  // namespace SPL_H264
