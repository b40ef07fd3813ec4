/*
 * Routes each parsed header event to the handler for its type. OnEvent tries the header types in
 * turn and stops at the first match. The handlers here differ only in the state they pass to
 * AnnounceHeader, which tells the listeners and reports one byte consumed.
 */
#include "spl/ves/ves_stream.h"

namespace SPL_VES {

using SPL::BaseEventParser;

bool VESStream::OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) {
  if (auto* e = HeaderEventOf<VESSeqHdr>(event)) return OnSeqHdr(e, result);
  if (auto* e = HeaderEventOf<VESSeqExt>(event)) return OnSeqExt(e, result);
  if (auto* e = HeaderEventOf<VESGop>(event)) return OnGop(e, result);
  if (auto* e = HeaderEventOf<VESPictureHdr>(event)) return OnPictureHdr(e, result);
  if (auto* e = HeaderEventOf<VESPictureCodingExt>(event)) return OnPictureCodingExt(e, result);
  if (auto* e = HeaderEventOf<VESHdrSeqDisplayExt>(event)) return OnSeqDisplayExt(e, result);
  if (auto* e = HeaderEventOf<VESHdrUserData>(event)) return OnUserData(e, result);
  // No handler ran, so result is left untouched.
  return false;
}

// Returns true in all cases, so OnEvent reports a header as handled whether or not anyone listens.
bool VESStream::AnnounceHeader(E_VESStreamState state, SPL::BaseEvent* event, SPL::EventResult* result) {
  Announce(state, event);
  result->consumed = 1;
  return true;
}

// AnnounceHeader is private, so an override in a derived class can keep the usual announcement and
// consumed count by calling this version.
bool VESStream::OnSeqHdr(BaseEventParser<VESSeqHdr>* event, SPL::EventResult* result) {
  return AnnounceHeader(SeqHdr, event, result);
}
bool VESStream::OnSeqExt(BaseEventParser<VESSeqExt>* event, SPL::EventResult* result) {
  return AnnounceHeader(SeqExt, event, result);
}
bool VESStream::OnGop(BaseEventParser<VESGop>* event, SPL::EventResult* result) { return AnnounceHeader(Gop, event, result); }
bool VESStream::OnPictureHdr(BaseEventParser<VESPictureHdr>* event, SPL::EventResult* result) {
  return AnnounceHeader(PictureHdr, event, result);
}
bool VESStream::OnPictureCodingExt(BaseEventParser<VESPictureCodingExt>* event, SPL::EventResult* result) {
  return AnnounceHeader(PictureCodingExt, event, result);
}
bool VESStream::OnSeqDisplayExt(BaseEventParser<VESHdrSeqDisplayExt>* event, SPL::EventResult* result) {
  return AnnounceHeader(SeqDisplayExt, event, result);
}
bool VESStream::OnUserData(BaseEventParser<VESHdrUserData>* event, SPL::EventResult* result) {
  return AnnounceHeader(UserData, event, result);
}

}  // namespace SPL_VES
