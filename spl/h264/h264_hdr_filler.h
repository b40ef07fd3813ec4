#pragma once
// filler_data_rbsp() (7.3.2.7), NAL unit type 12: nothing is read beyond
// the NAL header.

#include <cstdint>

#include "spl/h264/h264_nal_header.h"

namespace SPL_H264 {

class H264HdrFiller : public H264NalHeader {
 public:
  bool Parse(const uint8_t* data, uint32_t size) override { return ParseAfterStartCode(*this, data, size); }
  bool ParseNal(const uint8_t* nal, uint32_t size);
};

}  // namespace SPL_H264
