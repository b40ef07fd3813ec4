#pragma once
// The PVA stream: announces each packet header and routes the packets to
// one child per stream id (1 video, 2 audio). The final streams that
// detection makes are announced with PVAStream_NewStream (GetNewStream
// returns the stream).

#include <cstdint>

#include "spl/base_event_parser.h"
#include "spl/pes/pes_container.h"
#include "spl/pva/pva_e_stream.h"
#include "spl/pva/pva_hdr.h"

namespace SPL_PVA {

enum E_PVAStreamState : int32_t {
  PVAStream_Packet = 0,         // BaseEventParser<PVAHdr>, before the packet is routed
  PVAStream_NewStream = 1,      // no event; GetNewStream() is the stream
  PVAStream_StreamChanged = 2,  // no event; the packet goes to another child than the last one
};

class PVAStream : public SPL::PESContainer<PVAStream, PVAEStream, E_PVAStreamState, PVAStream_NewStream,
                                          PVAStream_StreamChanged> {
 public:
  bool OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) override;
  virtual bool OnPacket(SPL::BaseEventParser<PVAHdr>* event, SPL::EventResult* result);

 protected:
  // Video packets are probed as MPEG video, audio packets as MPEG audio;
  // other stream ids get a child that never finds a format.
  Detector* CreateStream(const SPL::StreamID& id) override;
};

}  // namespace SPL_PVA
