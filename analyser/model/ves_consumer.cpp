/*
 * Turns the events of the video parser into elements. Notify maps the stream state to a header
 * type, checks the event against it with HeaderOf, and emits a record or, for sequence display
 * extensions and user data, an element built from the header. States without a case are ignored.
 */
#include "analyser/model/ves_consumer.h"

#include "analyser/model/snapshot.h"
#include "analyser/model/ves_elements.h"
#include "spl/ves/ves_stream.h"

using namespace SPL_VES;
using namespace element_record;

template <class Header>
void CVESConsumer::EmitShared(Type type, int64_t position, const Header& h, std::shared_ptr<const Header>& last) {
  // A null result is reported as lack of memory. last is then null too, so the next header has no
  // earlier copy to share.
  last = SnapshotReusing(h, last);
  if (last)
    EmitKept(type, position, last);
  else
    Session().NoteOutOfMemory();
}

void CVESConsumer::Notify(SPL::StreamStateHelper* source) {
  if (!source || !MakesElements()) return;
  SPL::BaseEvent* event = source->GetEvent();
  if (!event) return;
  const int64_t position = event->GetOffset();
  // The state names the header; the cast checks it.
  switch (source->GetState()) {
    case SeqHdr:
      if (const auto* h = HeaderOf<VESSeqHdr>(event)) EmitShared(kVESSeqHdr, position, *h, seqHdr_);
      break;
    case SeqExt:
      if (const auto* h = HeaderOf<VESSeqExt>(event)) EmitShared(kVESSeqExt, position, *h, seqExt_);
      break;
    case Gop:
      // The counter moves only once the cast has succeeded, so a mismatched event uses up no
      // number.
      if (const auto* h = HeaderOf<VESGop>(event)) EmitRecord(kVESGop, position, {gopCounter_++}, gopBases_, *h);
      break;
    case PictureHdr:
      if (const auto* h = HeaderOf<VESPictureHdr>(event))
        EmitRecord(kVESPicture, position, {pictureCounter_++}, pictureBases_, *h);
      break;
    case PictureCodingExt:
      if (const auto* h = HeaderOf<VESPictureCodingExt>(event))
        EmitRecord(kVESPictureCodingExt, position, {}, codingExtBases_, *h);
      break;
    case SeqDisplayExt:
      if (const auto* h = HeaderOf<VESHdrSeqDisplayExt>(event)) Emit<CVESHdrSeqDisplayExtElement>(position, *h);
      break;
    case UserData:
      if (const auto* h = HeaderOf<VESHdrUserData>(event)) Emit<CVESHdrUserDataElement>(position, *h);
      break;
    default: break;
  }
}
