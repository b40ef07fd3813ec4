#pragma once
// A listener of a transport stream that takes its packets by a direct call
// (OnTsPacket, one per packet read, or OnTsPackets for a row of them)
// instead of through Notify: a stream whose listeners are all sinks reads a
// packet without walking them. A sink adds or removes no listener from
// within these calls. Other announcements (tables, new PID streams) still
// come through Notify; a packet announcement that reaches Notify anyway,
// for the listeners that hear packets, is to be passed over there.

#include <cstdint>

#include "spl/base_notify.h"
#include "spl/ts/ts_packet_hdr.h"

namespace SPL_TS {

class TSPacketSink : public SPL::BaseNotify {
 public:
  // A packet (of any PID the stream reads) at its file offset, before the
  // stream routes its payload.
  virtual void OnTsPacket(int64_t offset, const TSPacketHdr& header) = 0;
  // count packets of one PID read in a row, the first at offset and at
  // packets, each stride bytes after the one before: OnTsPacket of each in
  // turn, header given the PID and control bytes of each (its other fields
  // hold for all). A sink that keeps only where they lie takes them at once.
  virtual void OnTsPackets(int64_t offset, const uint8_t* packets, uint32_t stride, uint32_t count,
                           TSPacketHdr& header) {
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* packet = packets + static_cast<size_t>(i) * stride;
      header.pid_bits = static_cast<uint16_t>(packet[1] << 8 | packet[2]);
      header.control_bits = packet[3];
      OnTsPacket(offset + static_cast<int64_t>(i) * stride, header);
    }
  }
  bool HearsPackets() const final { return false; }
};

}  // namespace SPL_TS
