/*
 * Routes a header event to the handler for its header type; all the handlers end in
 * AnnounceHeader, which announces the event under the matching state and marks it consumed.
 */
#include "spl/mpeg4/mpeg4_stream.h"

namespace SPL_MPEG4 {

using SPL::BaseEventParser;

// Tries the header types one after another and stops at the first that matches. A new header type
// needs its own line here as well as a handler, or its events fall through to the end.
bool MPEG4Stream::OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) {
  if (auto* e = HeaderEventOf<MPEG4HdrUD>(event)) return OnUD(e, result);
  if (auto* e = HeaderEventOf<MPEG4HdrGOV>(event)) return OnGOV(e, result);
  if (auto* e = HeaderEventOf<MPEG4HdrVidObj>(event)) return OnVidObj(e, result);
  if (auto* e = HeaderEventOf<MPEG4HdrVidObjLayer>(event)) return OnVidObjLayer(e, result);
  if (auto* e = HeaderEventOf<MPEG4HdrVidObjPlane>(event)) return OnVidObjPlane(e, result);
  if (auto* e = HeaderEventOf<MPEG4HdrVisObjStart>(event)) return OnVisObjStart(e, result);
  if (auto* e = HeaderEventOf<MPEG4HdrVisObjSeqStart>(event)) return OnVisObjSeqStart(e, result);
  // The result is not written on this path, so only the return value tells the caller that the
  // event was not handled.
  return false;
}

// Shared tail of the handlers, which differ only in the state they pass. The result must not be
// null, and it is marked consumed only after the announcement has returned.
bool MPEG4Stream::AnnounceHeader(E_MPEG4StreamState state, SPL::BaseEvent* event, SPL::EventResult* result) {
  Announce(state, event);
  result->consumed = 1;
  return true;
}

bool MPEG4Stream::OnUD(BaseEventParser<MPEG4HdrUD>* event, SPL::EventResult* result) {
  return AnnounceHeader(UD, event, result);
}
bool MPEG4Stream::OnGOV(BaseEventParser<MPEG4HdrGOV>* event, SPL::EventResult* result) {
  return AnnounceHeader(GOV, event, result);
}
bool MPEG4Stream::OnVidObj(BaseEventParser<MPEG4HdrVidObj>* event, SPL::EventResult* result) {
  return AnnounceHeader(VidObj, event, result);
}
bool MPEG4Stream::OnVidObjLayer(BaseEventParser<MPEG4HdrVidObjLayer>* event, SPL::EventResult* result) {
  return AnnounceHeader(VidObjLayer, event, result);
}
bool MPEG4Stream::OnVidObjPlane(BaseEventParser<MPEG4HdrVidObjPlane>* event, SPL::EventResult* result) {
  return AnnounceHeader(VidObjPlane, event, result);
}
bool MPEG4Stream::OnVisObjStart(BaseEventParser<MPEG4HdrVisObjStart>* event, SPL::EventResult* result) {
  return AnnounceHeader(VisObjStart, event, result);
}
bool MPEG4Stream::OnVisObjSeqStart(BaseEventParser<MPEG4HdrVisObjSeqStart>* event, SPL::EventResult* result) {
  return AnnounceHeader(VisObjSeqStart, event, result);
}

}  // namespace SPL_MPEG4
