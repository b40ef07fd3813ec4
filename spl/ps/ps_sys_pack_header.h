#pragma once
// system_header() (ISO/IEC 13818-1 2.5.3.5, ISO/IEC 11172-1 2.4.3.2): the
// same syntax in program streams and MPEG-1 system streams.

#include <cstdint>

#include "spl/base_header_simple.h"

namespace SPL_PS {

class PSSysPackHeader : public SPL::BaseHeaderSimple {
 public:
  static constexpr uint32_t kMaxStreams = 32;

  // Valid when the whole header (header_length + 6 bytes) is in the data and
  // every marker bit and stream entry's '11' is right. The stream loop ends
  // at the first entry that does not start with a 1 bit or at the end of the
  // header; the first kMaxStreams entries are kept. With checkMarkers
  // false the marker bits are not looked at.
  bool Parse(const uint8_t* data, uint32_t size) override { return Parse(data, size, true); }
  bool Parse(const uint8_t* data, uint32_t size, bool checkMarkers);

  uint16_t header_length = 0;
  uint32_t rate_bound = 0;      // units of 50 bytes/s
  uint32_t rate_bound_bps = 0;  // rate_bound x 400: bits per second
  uint8_t audio_bound = 0;
  uint32_t fixed_flag = 0;
  uint32_t CSPS_flag = 0;
  uint32_t system_audio_lock_flag = 0;
  uint32_t system_video_lock_flag = 0;
  uint8_t video_bound = 0;
  uint8_t packet_rate_restriction_flag = 0;
  uint16_t stream_ids[kMaxStreams] = {};
  uint8_t stream_count = 0;  // entries in stream_ids
  // Bytes of the fixed fields and of every stream entry read: where the
  // header ends whatever header_length says (one damaged bit there could
  // otherwise hide up to 64 KiB of the units behind it).
  uint32_t read_size = 0;
};

}  // namespace SPL_PS
