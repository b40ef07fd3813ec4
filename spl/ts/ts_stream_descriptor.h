#pragma once
// Probe of transport streams: six packets in a row whose sync bytes lie
// 188, 192 or 204 bytes apart, each with a header that parses. The last of
// those distances is the packet size.

#include <cstdint>

#include "spl/base_stream_detector.h"
#include "spl/ts/ts_packet_hdr.h"

namespace SPL_TS {

class TSStreamDescriptor : public SPL::BaseStreamDetector {
 public:
  static constexpr int32_t kPacketsInARow = 6;

  bool Detect(const uint8_t* data, uint32_t size);
  // 188, 192 or 204 after a successful Detect.
  int32_t GetPacketSize() const { return packetSize_; }

 private:
  TSPacketHdr header_;
  int32_t packetSize_ = kTSPacketSize;
};

}  // namespace SPL_TS
