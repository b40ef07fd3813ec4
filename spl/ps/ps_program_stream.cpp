/*
 * Dispatches each header event by its type: pack and system headers are announced and report the
 * bytes they use up, while a PES packet is announced and then routed by its normalised id. The
 * detector made for an id starts from a hint drawn from the id's class.
 */
#include "spl/ps/ps_program_stream.h"

#include "spl/es_kind.h"

namespace SPL_PS {

bool PSProgramStream::OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) {
  if (auto* e = SPL::HeaderEventOf<PSPackHeader>(event)) return OnPackHeader(e, result);
  if (auto* e = SPL::HeaderEventOf<PSPesPacket>(event)) return OnPesPacket(e, result);
  if (auto* e = SPL::HeaderEventOf<PSSysPackHeader>(event)) return OnSysHeader(e, result);
  return false;
}

// The search goes on after the header: one whose marker bits are damaged
// may hold bytes that read as a start code.
bool PSProgramStream::OnPackHeader(SPL::BaseEventParser<PSPackHeader>* event, SPL::EventResult* result) {
  AnnounceUnit(ProgramStream_PackHeader, event, result);
  result->consumed = PSPackHeader::kSize;
  return true;
}

bool PSProgramStream::OnSysHeader(SPL::BaseEventParser<PSSysPackHeader>* event, SPL::EventResult* result) {
  AnnounceUnit(ProgramStream_SystemHeader, event, result);
  // Unlike the pack header's constant, this length comes from the parsed header.
  result->consumed = event->GetHeader()->read_size;
  return true;
}

bool PSProgramStream::OnPesPacket(SPL::BaseEventParser<PSPesPacket>* event, SPL::EventResult* result) {
  // Announced before routing, so listeners here hear the packet before its child stream handles
  // it.
  Announce(ProgramStream_PesPacket, event);
  return Route(RoutingID(*event->GetHeader()), event, result, true);
}

void PSProgramStream::NormaliseStreamID(SPL::StreamID& id) const {
  id.program = 0;
  id.pid = 0;
  id.isTS = false;
  // Skipped for private stream 2, so packets with sub-stream ids 0 and 1 keep different routing
  // ids.
  if (!SPL::IsPrivateStream2(id)) NormaliseByAnnounced(id);
}

PSProgramStream::Detector* PSProgramStream::CreateStream(const SPL::StreamID& id) {
  // Stays ESKind_None when no class matches, and for private streams 1 and 2 with isTS set.
  int32_t hint = SPL::ESKind_None;
  if (SPL::IsVideoStream(id)) hint = SPL::ESKind_MPEGVideo;
  else if (SPL::IsAudioStream(id)) hint = SPL::ESKind_MPEGAudio;
  else if (SPL::IsPrivateStream1(id) && !id.isTS) hint = SPL::ESKind_Private1;
  else if (SPL::IsPrivateStream2(id) && !id.isTS) hint = SPL::ESKind_Private2;
  else if (SPL::IsPaddingStream(id)) hint = SPL::ESKind_Padding;
  return AdoptDetector(id, hint);
}

}  // namespace SPL_PS
