/*
 * Passes a sync frame event to its handler, which announces it and then reports the frame's byte
 * size as consumed.
 */
#include "spl/ac3/ac3_stream.h"

namespace SPL_AC3 {

bool AC3Stream::OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) {
  if (auto* e = SPL::HeaderEventOf<AC3Hdr>(event)) return OnAC3Hdr(e, result);
  return false;
}

bool AC3Stream::OnAC3Hdr(SPL::BaseEventParser<AC3Hdr>* event, SPL::EventResult* result) {
  Announce(SyncFrame, event);
  result->consumed = event->GetHeader()->frame_size;
  return true;
}

}  // namespace SPL_AC3
