#pragma once
// The NAL unit header alone (7.3.1): valid for the unit types 1..12 of the
// first edition of ISO/IEC 14496-10.

#include <cstdint>

#include "spl/h264/h264_nal_header.h"

namespace SPL_H264 {

class H264HdrNU : public H264NalHeader {
 public:
  bool Parse(const uint8_t* data, uint32_t size) override { return ParseAfterStartCode(*this, data, size); }
  bool ParseNal(const uint8_t* nal, uint32_t size);
};

}  // namespace SPL_H264
