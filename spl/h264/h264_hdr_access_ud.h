#pragma once
// access_unit_delimiter_rbsp() (7.3.2.4), NAL unit type 9.

#include <cstdint>

#include "spl/h264/h264_nal_header.h"

namespace SPL_H264 {

class H264HdrAccessUD : public H264NalHeader {
 public:
  void Reset() override {
    H264NalHeader::Reset();
    primary_pic_type = 0;
  }
  bool Parse(const uint8_t* data, uint32_t size) override { return ParseAfterStartCode(*this, data, size); }
  bool ParseNal(const uint8_t* nal, uint32_t size);

  // Slice types the access unit may hold (Table 7-5); 0 when the unit
  // ends before it.
  uint8_t primary_pic_type = 0;
};

}  // namespace SPL_H264
