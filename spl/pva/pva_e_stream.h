#pragma once
// One stream of a PVA file: announces each packet header and its payload
// piece by piece. The payload of a video packet follows the PVA header; an
// audio packet's payload starts with a PES header, which is read for the
// audio PTS and not announced as payload.

#include <cstdint>
#include <memory>

#include "spl/base_event_parser.h"
#include "spl/ps/ps_packet_stream.h"
#include "spl/pva/pva_hdr.h"

namespace SPL_PVA {

enum E_PVAEStreamState : int32_t {
  PVAEStream_Header = 0,   // BaseEventParser<PVAHdr>
  PVAEStream_Payload = 1,  // the payload event: file offset and bytes of one piece
};

class PVAEStream : public SPL_PS::PacketStream<PVAHdr, E_PVAEStreamState> {
 public:
  static constexpr int64_t kNoTime = 0x7FFFFFFFFFFFFFFF;

  using PacketStream::PacketStream;

  virtual bool OnPacket(SPL::BaseEventParser<PVAHdr>* event, SPL::EventResult* result);
  void Reset() override {
    audio_PTS = kNoTime;
    PacketStream::Reset();
  }

  // The PTS of the PES header in the current audio packet; kNoTime when it
  // has none.
  int64_t audio_PTS = kNoTime;

 protected:
  bool OnPacketEvent(SPL::BaseEventParser<PVAHdr>* event, SPL::EventResult* result) override {
    return OnPacket(event, result);
  }
  // Every PVA packet has a length.
  SPL_PS::PacketEndSearch EndSearch() const override { return nullptr; }
};

}  // namespace SPL_PVA
