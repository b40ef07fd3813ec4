/*
 * Routes an event to the virtual handler for its header type; the handlers here pass it on with
 * their state value to AnnounceHeader. An override that still wants listeners to hear of the
 * header has to call the handler of this class.
 */
#include "spl/vc1/vc1_stream.h"

namespace SPL_VC1 {

using SPL::BaseEventParser;

bool VC1Stream::OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) {
  if (auto* e = HeaderEventOf<VC1HdrEntryPoint>(event)) return OnEntryPoint(e, result);
  if (auto* e = HeaderEventOf<VC1HdrPictureLayer>(event)) return OnPictureLayer(e, result);
  if (auto* e = HeaderEventOf<VC1HdrSequenceLayer>(event)) return OnSequenceLayer(e, result);
  // None of the three header types matched, so result is left untouched.
  return false;
}

bool VC1Stream::AnnounceHeader(E_VC1StreamState state, SPL::BaseEvent* event, SPL::EventResult* result) {
  Announce(state, event);
  result->consumed = 1;
  return true;
}

bool VC1Stream::OnEntryPoint(BaseEventParser<VC1HdrEntryPoint>* event, SPL::EventResult* result) {
  return AnnounceHeader(EntryPoint, event, result);
}
bool VC1Stream::OnPictureLayer(BaseEventParser<VC1HdrPictureLayer>* event, SPL::EventResult* result) {
  return AnnounceHeader(PictureLayer, event, result);
}
bool VC1Stream::OnSequenceLayer(BaseEventParser<VC1HdrSequenceLayer>* event, SPL::EventResult* result) {
  return AnnounceHeader(SequenceLayer, event, result);
}

}  // namespace SPL_VC1
