#include "analyser/model/ves_consumer.h"

#include "analyser/model/ves_elements.h"
#include "spl/ves/ves_stream.h"

using namespace SPL_VES;

void CVESConsumer::Notify(SPL::StreamStateHelper* source) {
  if (!source || !MakesElements()) return;
  SPL::BaseEvent* event = source->GetEvent();
  if (!event) return;
  const int64_t position = event->GetOffset();
  // The state names the header; the cast checks it.
  switch (source->GetState()) {
    case SeqHdr:
      if (const auto* h = HeaderOf<VESSeqHdr>(event)) Emit<CVESSeqHdrElement>(position, *h);
      break;
    case SeqExt:
      if (const auto* h = HeaderOf<VESSeqExt>(event)) Emit<CVESSeqExtElement>(position, *h);
      break;
    case Gop:
      if (const auto* h = HeaderOf<VESGop>(event)) Emit<CVESGopElement>(position, *h, gopCounter_++);
      break;
    case PictureHdr:
      if (const auto* h = HeaderOf<VESPictureHdr>(event))
        EmitRecord(element_record::kVESPicture, position, {pictureCounter_++}, pictureBases_, *h);
      break;
    case PictureCodingExt:
      if (const auto* h = HeaderOf<VESPictureCodingExt>(event))
        EmitRecord(element_record::kVESPictureCodingExt, position, {}, codingExtBases_, *h);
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
