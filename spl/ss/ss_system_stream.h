#pragma once
// The MPEG-1 system stream (ISO/IEC 11172-1): announces pack headers, system
// headers and packet headers, and routes the packets of audio and video
// stream ids to one child each (other stream ids are announced only). The
// final streams that detection makes are announced with
// SystemStream_NewStream (GetNewStream returns the stream).

#include <cstdint>

#include "spl/base_event_parser.h"
#include "spl/pes/pes_container.h"
#include "spl/ps/ps_sys_pack_header.h"
#include "spl/ss/ss_es_stream.h"
#include "spl/ss/ss_hdr_pack.h"
#include "spl/ss/ss_hdr_packet.h"

namespace SPL_SS {

enum E_SystemStreamState : int32_t {
  SystemStream_Packet = 0,         // BaseEventParser<SSHdrPacket>, before the packet is routed
  SystemStream_PackHeader = 1,     // BaseEventParser<SSHdrPack>
  SystemStream_SystemHeader = 2,   // BaseEventParser<SPL_PS::PSSysPackHeader>
  SystemStream_NewStream = 3,      // no event; GetNewStream() is the stream
  SystemStream_StreamChanged = 4,  // no event; the packet goes to another child than the last one
};

class SSSystemStream : public SPL::PESContainer<SSSystemStream, SSESStream, E_SystemStreamState,
                                               SystemStream_NewStream, SystemStream_StreamChanged> {
 public:
  bool OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) override;
  virtual bool OnPackHeader(SPL::BaseEventParser<SSHdrPack>* event, SPL::EventResult* result);
  virtual bool OnPacket(SPL::BaseEventParser<SSHdrPacket>* event, SPL::EventResult* result);
  virtual bool OnSysHeader(SPL::BaseEventParser<SPL_PS::PSSysPackHeader>* event, SPL::EventResult* result);

 protected:
  virtual void NormaliseStreamID(SPL::StreamID& id) const;
  // Audio and video stream ids get a detecting child; others none.
  Detector* CreateStream(const SPL::StreamID& id) override;
};

}  // namespace SPL_SS
