#pragma once
// Packet finder of transport streams: every sync byte 0x47 is a candidate
// while more than 204 bytes remain from it; at the end of the input, while
// the 188 bytes of a packet remain, so the last packet of a file is parsed.
// The stream claims a whole packet for each one it takes, so the search
// resumes at the next packet's sync byte; after a lost sync it steps byte by
// byte to the next 0x47.

#include <cstdint>

#include "spl/base_parser_simple.h"
#include "spl/ts/ts_packet_hdr.h"

namespace SPL_TS {

class TSTransportStreamParser final : public SPL::BaseParserSimple {
 public:
  // The largest packet (204 bytes) fits behind every candidate.
  static constexpr uint32_t kMinimumTail = 204;

  TSTransportStreamParser() : BaseParserSimple(1, kMinimumTail, kTSPacketSize) {}

 protected:
  bool IsStartCode(const uint8_t* p) const override { return p[0] == kSyncByte; }
  const uint8_t* Scan(const uint8_t* from, const uint8_t* last) const override;
};

}  // namespace SPL_TS
