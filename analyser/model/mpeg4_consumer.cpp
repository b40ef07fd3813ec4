/*
 * Makes elements from the headers the stream announces. The layer is handled ahead of the
 * MakesElements test, because later planes need it even when its own element is not made; the
 * other states are dropped while no elements are wanted.
 */
#include "analyser/model/mpeg4_consumer.h"

#include "analyser/model/snapshot.h"
#include "spl/mpeg4/mpeg4_stream.h"

using namespace SPL_MPEG4;

void CMPEG4Consumer::Notify(SPL::StreamStateHelper* source) {
  if (!source) return;
  SPL::BaseEvent* event = source->GetEvent();
  if (!event) return;
  const int64_t position = event->GetOffset();
  if (source->GetState() == VidObjLayer) {
    if (const auto* h = HeaderOf<MPEG4HdrVidObjLayer>(event)) OnVidObjLayer(position, *h);
    return;
  }
  if (!MakesElements()) return;
  // The state names the header; the cast checks it.
  switch (source->GetState()) {
    case VidObj:
      if (const auto* h = HeaderOf<MPEG4HdrVidObj>(event)) Emit<CMPEG4HdrVidObjElement>(position, *h);
      break;
    case UD:
      if (const auto* h = HeaderOf<MPEG4HdrUD>(event)) Emit<CMPEG4HdrUDElement>(position, *h);
      break;
    case VidObjPlane:
      // The count goes up past the MakesElements test, so planes dropped there take no number. The
      // layer passed is null until one has been met.
      if (const auto* h = HeaderOf<MPEG4HdrVidObjPlane>(event))
        Emit<CMPEG4HdrVidObjPlaneElement>(position, lastVidObjLayer_, *h, vopCount_++);
      break;
    case VisObjStart:
      if (const auto* h = HeaderOf<MPEG4HdrVisObjStart>(event)) Emit<CMPEG4HdrVisObjStartElement>(position, *h);
      break;
    case VisObjSeqStart:
      if (const auto* h = HeaderOf<MPEG4HdrVisObjSeqStart>(event)) Emit<CMPEG4HdrVisObjSeqStartElement>(position, *h);
      break;
    case GOV:
      if (const auto* h = HeaderOf<MPEG4HdrGOV>(event)) Emit<CMPEG4HdrGOVElement>(position, *h);
      break;
    default:
      break;
  }
}

void CMPEG4Consumer::OnVidObjLayer(int64_t position, const MPEG4HdrVidObjLayer& vol) {
  lastVidObjLayer_ = SnapshotReusing(vol, lastVidObjLayer_);
  // With no snapshot, the following planes are described without a layer, not with an outdated
  // one, until the next layer arrives.
  if (!lastVidObjLayer_) {
    Session().NoteOutOfMemory();
    return;
  }
  if (MakesElements()) Emit<CMPEG4HdrVidObjLayerElement>(position, lastVidObjLayer_);
}
