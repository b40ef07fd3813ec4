#pragma once
// One elementary stream of an MPEG-1 system stream: announces the header of
// each of its packets and the packet's payload piece by piece.

#include <cstdint>
#include <memory>

#include "spl/base_event_parser.h"
#include "spl/ps/ps_packet_stream.h"
#include "spl/ss/ss_hdr_packet.h"

namespace SPL_SS {

enum E_ESStreamState : int32_t {
  SSESStream_Header = 0,   // BaseEventParser<SSHdrPacket>
  SSESStream_Payload = 1,  // the payload event: file offset and bytes of one piece
};

// The first MPEG-1 pack header or PES start code in the data; -1 when there
// is none. It ends a packet whose length is not given.
int64_t FindNextSystemStart(const uint8_t* data, uint32_t size);

class SSESStream : public SPL_PS::PacketStream<SSHdrPacket, E_ESStreamState> {
 public:
  using PacketStream::PacketStream;

  // Claims the packet's bytes in this buffer (by its length, or up to the
  // next MPEG-1 pack or PES start code), announces the header and the
  // payload that is here.
  virtual bool OnPacket(SPL::BaseEventParser<SSHdrPacket>* event, SPL::EventResult* result) {
    const SSHdrPacket& header = *event->GetHeader();
    AnnouncePacket(event, header.header_size, Claim(event, result, header.GetPacketSize()));
    return true;
  }

 protected:
  bool OnPacketEvent(SPL::BaseEventParser<SSHdrPacket>* event, SPL::EventResult* result) override {
    return OnPacket(event, result);
  }
  SPL_PS::PacketEndSearch EndSearch() const override { return &FindNextSystemStart; }
};

}  // namespace SPL_SS
