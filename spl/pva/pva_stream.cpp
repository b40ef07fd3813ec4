/*
 * Takes PVA packet events, announces them and routes each by its stream id; a new id gets a
 * detector with a hint of what to probe for.
 */
#include "spl/pva/pva_stream.h"

#include "spl/es_kind.h"

namespace SPL_PVA {

bool PVAStream::OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) {
  if (auto* e = SPL::HeaderEventOf<PVAHdr>(event)) return OnPacket(e, result);
  return false;
}

bool PVAStream::OnPacket(SPL::BaseEventParser<PVAHdr>* event, SPL::EventResult* result) {
  Announce(PVAStream_Packet, event);
  // The id was read from one byte, so the cast loses nothing.
  const SPL::StreamID id(0, static_cast<uint8_t>(event->GetHeader()->pva_stream_id), 0, 0, false);
  return Route(id, event, result, true);
}

PVAStream::Detector* PVAStream::CreateStream(const SPL::StreamID& id) {
  int32_t hint = SPL::ESKind_None;
  if (id.streamId == kPVAVideo) hint = SPL::ESKind_MPEGVideo;
  else if (id.streamId == kPVAAudio) hint = SPL::ESKind_MPEGAudio;
  return AdoptDetector(id, hint);
}

}  // namespace SPL_PVA
