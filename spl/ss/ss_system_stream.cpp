#include "spl/ss/ss_system_stream.h"

#include "spl/es_kind.h"

namespace SPL_SS {

bool SSSystemStream::OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) {
  if (auto* e = SPL::HeaderEventOf<SSHdrPack>(event)) return OnPackHeader(e, result);
  if (auto* e = SPL::HeaderEventOf<SSHdrPacket>(event)) return OnPacket(e, result);
  if (auto* e = SPL::HeaderEventOf<SPL_PS::PSSysPackHeader>(event)) return OnSysHeader(e, result);
  return false;
}

// The search goes on after the header: one whose marker bits are damaged
// may hold bytes that read as a start code.
bool SSSystemStream::OnPackHeader(SPL::BaseEventParser<SSHdrPack>* event, SPL::EventResult* result) {
  AnnounceUnit(SystemStream_PackHeader, event, result);
  result->consumed = SSHdrPack::kSize;
  return true;
}

bool SSSystemStream::OnSysHeader(SPL::BaseEventParser<SPL_PS::PSSysPackHeader>* event, SPL::EventResult* result) {
  AnnounceUnit(SystemStream_SystemHeader, event, result);
  result->consumed = event->GetHeader()->read_size;
  return true;
}

bool SSSystemStream::OnPacket(SPL::BaseEventParser<SSHdrPacket>* event, SPL::EventResult* result) {
  Announce(SystemStream_Packet, event);
  SPL::StreamID id(0, event->GetHeader()->stream_id, 0, 0, false);
  NormaliseStreamID(id);
  // A new child becomes current with its second packet.
  return Route(id, event, result, false);
}

void SSSystemStream::NormaliseStreamID(SPL::StreamID& id) const {
  id.program = 0;
  id.pid = 0;
  id.isTS = false;
  NormaliseByAnnounced(id);
}

SSSystemStream::Detector* SSSystemStream::CreateStream(const SPL::StreamID& id) {
  if (SPL::IsAudioStream(id)) return AdoptDetector(id, SPL::ESKind_MPEGAudio);
  if (SPL::IsVideoStream(id)) return AdoptDetector(id, SPL::ESKind_MPEGVideo);
  return nullptr;
}

}  // namespace SPL_SS
