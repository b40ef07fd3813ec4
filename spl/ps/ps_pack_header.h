#pragma once
// pack_header() of an MPEG-2 program stream (ISO/IEC 13818-1 2.5.3.3), up to
// program_mux_rate; the stuffing after it is not read.

#include <cstdint>

#include "spl/base_header_simple.h"

namespace SPL_PS {

class PSPackHeader : public SPL::BaseHeaderSimple {
 public:
  static constexpr uint32_t kSize = 14;  // through pack_stuffing_length

  // 00 00 01 BA and the '01' that starts an MPEG-2 pack, at p (5 bytes).
  static bool IsMPEG2Pack(const uint8_t* p) {
    return p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0xBA && (p[4] & 0xC0) == 0x40;
  }

  // Valid when the start code is an MPEG-2 pack's and every marker bit is 1
  // (with checkMarkers false, whatever the marker bits hold).
  bool Parse(const uint8_t* data, uint32_t size) override { return Parse(data, size, true); }
  bool Parse(const uint8_t* data, uint32_t size, bool checkMarkers);

  int64_t SCR = 0;             // system_clock_reference_base, 33 bits, 90 kHz
  uint16_t SCR_extension = 0;  // 27 MHz ticks, 0 to 299
  uint32_t MuxRate = 0;        // program_mux_rate, units of 50 bytes/s
};

}  // namespace SPL_PS
