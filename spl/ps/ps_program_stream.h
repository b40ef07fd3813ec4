#pragma once
// The MPEG-2 program stream (ISO/IEC 13818-1 2.5), also bare PES packets:
// announces pack headers, system headers and PES packet headers, and routes
// every PES packet to one child per stream id (per sub-stream id for the
// DVD sub-streams of private stream 1). A stream id seen for the first time
// gets a detecting child; the final streams that detection makes are
// announced with ProgramStream_NewStream (GetNewStream returns the stream).
//
// A listener that wants the elementary streams' own headers listens to the
// container, takes each new stream on ProgramStream_NewStream and listens to
// its GetInnerStream() (VESStream, LPCMStream, …) and, for the PES headers,
// to the stream itself.
//
// The transport stream's PES layer (TSProgramStream) derives from it.

#include <cstdint>

#include "spl/base_event_parser.h"
#include "spl/pes/pes_container.h"
#include "spl/ps/ps_pack_header.h"
#include "spl/ps/ps_pes_packet.h"
#include "spl/ps/ps_pes_stream.h"
#include "spl/ps/ps_sys_pack_header.h"

namespace SPL_PS {

enum E_ProgramStreamState : int32_t {
  ProgramStream_PesPacket = 0,      // BaseEventParser<PSPesPacket>, before the packet is routed
  ProgramStream_PackHeader = 1,     // BaseEventParser<PSPackHeader>
  ProgramStream_SystemHeader = 2,   // BaseEventParser<PSSysPackHeader>
  ProgramStream_NewStream = 3,      // no event; GetNewStream() is the stream
  ProgramStream_StreamChanged = 4,  // no event; the packet goes to another child than the last one
};

class PSProgramStream : public SPL::PESContainer<PSProgramStream, PSPESStream, E_ProgramStreamState,
                                                 ProgramStream_NewStream, ProgramStream_StreamChanged> {
 public:
  // Pack and system header events are announced (the search then goes on
  // after their start code); PES events are announced and routed.
  bool OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) override;
  virtual bool OnPackHeader(SPL::BaseEventParser<PSPackHeader>* event, SPL::EventResult* result);
  virtual bool OnPesPacket(SPL::BaseEventParser<PSPesPacket>* event, SPL::EventResult* result);
  virtual bool OnSysHeader(SPL::BaseEventParser<PSSysPackHeader>* event, SPL::EventResult* result);
  // The PID the PES packets come from: 0 outside transport streams.
  virtual uint32_t GetPID() const { return 0; }

 protected:
  // The id a PES packet is routed by: program, PID and transport flag
  // cleared; the sub-stream id too when the stream id's final stream has
  // none. Private stream 2 keeps its sub-stream id.
  virtual void NormaliseStreamID(SPL::StreamID& id) const;
  // A detecting child with the hint of the stream id's class.
  Detector* CreateStream(const SPL::StreamID& id) override;
  // The id a PES packet is routed by (NormaliseStreamID's).
  SPL::StreamID RoutingID(const PSPesPacket& header) const {
    SPL::StreamID id(0, header.stream_id, header.sub_stream_id, 0, false);
    NormaliseStreamID(id);
    return id;
  }
};

}  // namespace SPL_PS
