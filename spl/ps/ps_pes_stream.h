#pragma once
// One elementary stream of a program stream (or of a transport-stream PID):
// announces the header of each of its PES packets and the packet's payload
// piece by piece.

#include <cstdint>
#include <memory>

#include "spl/base_event_parser.h"
#include "spl/ps/ps_packet_stream.h"
#include "spl/ps/ps_pes_packet.h"

namespace SPL_PS {

enum E_PESStreamState : int32_t {
  PESStream_Header = 0,   // BaseEventParser<PSPesPacket>
  PESStream_Payload = 1,  // the payload event: file offset and bytes of one piece
};

class PSPESStream : public PacketStream<PSPesPacket, E_PESStreamState> {
 public:
  using PacketStream::PacketStream;

  // Claims the packet's bytes in this buffer (by its length, or up to the
  // next PES start or MPEG-2 pack when the length is not given; a
  // transport-stream packet without length takes every buffer until the
  // next unit start), announces the header and the payload that is here.
  virtual bool OnPesPacket(SPL::BaseEventParser<PSPesPacket>* event, SPL::EventResult* result) {
    const PSPesPacket& header = *event->GetHeader();
    AnnouncePacket(event, header.header_size, Claim(event, result, header.GetPacketSize()));
    return true;
  }

 protected:
  bool OnPacketEvent(SPL::BaseEventParser<PSPesPacket>* event, SPL::EventResult* result) final {
    return OnPesPacket(event, result);
  }
  PacketEndSearch EndSearch() const override;
};

}  // namespace SPL_PS
