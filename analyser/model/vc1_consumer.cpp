/*
 * Follows the headers of a VC-1 stream and emits elements that share them. Sequence layers and
 * entry points first update current_, then emit; a picture only reads it, so it is described with
 * the headers that came before it.
 */
#include "analyser/model/vc1_consumer.h"

#include "analyser/model/snapshot.h"
#include "spl/vc1/vc1_stream.h"

using namespace SPL_VC1;

void CVC1Consumer::Notify(SPL::StreamStateHelper* source) {
  if (!source) return;
  SPL::BaseEvent* event = source->GetEvent();
  if (!event) return;
  const int64_t position = event->GetOffset();
  // The state names the header; the cast checks it.
  switch (source->GetState()) {
    case EntryPoint:
      if (const auto* h = HeaderOf<VC1HdrEntryPoint>(event)) OnEntryPoint(position, *h);
      break;
    case PictureLayer:
      // current_ is still null when a picture comes before any sequence layer or entry point.
      if (const auto* h = HeaderOf<VC1HdrPictureLayer>(event); h && MakesElements())
        Emit<CVC1HdrPictureLayerElement>(position, current_, *h);
      break;
    case SequenceLayer:
      if (const auto* h = HeaderOf<VC1HdrSequenceLayer>(event)) OnSequenceLayer(position, *h);
      break;
    default:
      break;
  }
}

bool CVC1Consumer::MakeCurrent(const VC1SequenceLayerSnapshot& sequence, const VC1EntryPointSnapshot& entryPoint) {
  if (current_ && current_->sequenceLayer == sequence && current_->entryPoint == entryPoint) return true;
  std::shared_ptr<const VC1Context> pair = Snapshot(VC1Context{sequence, entryPoint});
  if (!pair) {
    Session().NoteOutOfMemory();
    return false;
  }
  // A changed pair gets a new context and the old one is left untouched, because elements already
  // emitted may share it.
  current_ = std::move(pair);
  return true;
}

// The entry point stays current across a new sequence layer, as in the library.
void CVC1Consumer::OnSequenceLayer(int64_t position, const VC1HdrSequenceLayer& sequence) {
  VC1SequenceLayerSnapshot fresh = SnapshotReusing(sequence, current_ ? current_->sequenceLayer : nullptr);
  if (!fresh) {
    Session().NoteOutOfMemory();
    return;
  }
  if (!MakeCurrent(fresh, current_ ? current_->entryPoint : nullptr)) return;
  // Moving is fine here: MakeCurrent has already stored its own reference.
  if (MakesElements()) Emit<CVC1HdrSequenceLayerElement>(position, std::move(fresh));
}

void CVC1Consumer::OnEntryPoint(int64_t position, const VC1HdrEntryPoint& entryPoint) {
  VC1EntryPointSnapshot fresh = SnapshotReusing(entryPoint, current_ ? current_->entryPoint : nullptr);
  if (!fresh) {
    Session().NoteOutOfMemory();
    return;
  }
  // The sequence layer may be null, when the entry point comes first. Emitting after this call
  // makes the element's context contain this very entry point.
  if (!MakeCurrent(current_ ? current_->sequenceLayer : nullptr, fresh)) return;
  if (MakesElements()) Emit<CVC1HdrEntryPointElement>(position, current_);
}
