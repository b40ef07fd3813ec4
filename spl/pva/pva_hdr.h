#pragma once
// The header of a PVA packet: 'A' 'V', stream id (1 video, 2 audio),
// counter, a reserved byte, flags and length, then, in a video packet with
// the PTS flag, a 32-bit PTS.

#include <cstdint>

#include "spl/base_header_simple.h"

namespace SPL_PVA {

constexpr uint32_t kPVAVideo = 1;
constexpr uint32_t kPVAAudio = 2;

class PVAHdr : public SPL::BaseHeaderSimple {
 public:
  static constexpr uint32_t kSize = 8;  // without the PTS

  // data points at the 'A'. Only the two sync bytes are tested; a video
  // packet whose PTS does not fit in its length is refused. A header cut by
  // the end of the data fails as truncated.
  bool Parse(const uint8_t* data, uint32_t size) override;

  uint32_t pva_stream_id = 0;
  uint8_t counter = 0;
  uint16_t pva_length = 0;  // bytes after the 8-byte header
  // 32-bit, 90 kHz; written only by a video packet that carries one.
  int64_t PTS = 0;
  uint32_t PTS_flag = 0;
  uint8_t pre_bytes = 0;
  uint8_t post_bytes = 0;
  uint32_t payload_length = 0;
  uint32_t header_size = 0;  // 12 for a video packet with a PTS, else 8
  uint32_t packet_size = 0;  // pva_length + 8
};

}  // namespace SPL_PVA
