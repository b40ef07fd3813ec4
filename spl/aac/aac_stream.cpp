/*
 * Routes an ADTS header event to its handler, which announces it first and then sets the whole
 * frame's length as consumed.
 */
#include "spl/aac/aac_stream.h"

namespace SPL_AAC {

bool AACStream::OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) {
  if (auto* e = SPL::HeaderEventOf<AACHdr>(event)) return OnAACHdr(e, result);
  return false;
}

bool AACStream::OnAACHdr(SPL::BaseEventParser<AACHdr>* event, SPL::EventResult* result) {
  Announce(FrameHdr, event);
  result->consumed = event->GetHeader()->aac_frame_length;
  return true;
}

}  // namespace SPL_AAC
