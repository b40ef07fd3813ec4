#pragma once
// pack() header of an MPEG-1 system stream (ISO/IEC 11172-1 2.4.3.2).

#include <cstdint>

#include "spl/base_header_simple.h"

namespace SPL_SS {

class SSHdrPack : public SPL::BaseHeaderSimple {
 public:
  static constexpr uint32_t kSize = 12;

  // 00 00 01 BA and the '0010' that starts an MPEG-1 pack, at p (5 bytes).
  static bool IsMPEG1Pack(const uint8_t* p) {
    return p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0xBA && (p[4] & 0xF0) == 0x20;
  }

  // Valid when the start code is an MPEG-1 pack's and the marker bits of
  // the system clock reference are 1 (with checkMarkers false, whatever
  // they hold).
  bool Parse(const uint8_t* data, uint32_t size) override { return Parse(data, size, true); }
  bool Parse(const uint8_t* data, uint32_t size, bool checkMarkers);

  int64_t SCR = 0;             // system_clock_reference, 33 bits, 90 kHz
  uint16_t SCR_extension = 0;  // not in MPEG-1: always 0
  uint32_t MuxRate = 0;        // mux_rate, units of 50 bytes/s
};

}  // namespace SPL_SS
