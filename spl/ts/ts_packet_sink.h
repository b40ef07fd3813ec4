#pragma once
// A listener of a transport stream that takes its packets by a direct call
// (OnTsPacket, one per packet read) instead of through Notify: a stream
// whose listeners are all sinks reads a packet without walking them. Other
// announcements (tables, new PID streams) still come through Notify; a
// packet announcement that reaches Notify anyway, for the listeners that
// hear packets, is to be passed over there.

#include <cstdint>

#include "spl/base_notify.h"
#include "spl/ts/ts_packet_hdr.h"

namespace SPL_TS {

class TSPacketSink : public SPL::BaseNotify {
 public:
  // A packet (of any PID the stream reads) at its file offset, before the
  // stream routes its payload.
  virtual void OnTsPacket(int64_t offset, const TSPacketHdr& header) = 0;
  bool HearsPackets() const final { return false; }
};

}  // namespace SPL_TS
