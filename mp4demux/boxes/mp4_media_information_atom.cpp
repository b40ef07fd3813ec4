#include "mp4demux/boxes/mp4_media_information_atom.h"

namespace mp4demux {

HRESULT CMP4MediaInformationAtom::CreateChild(uint32_t type) {
  switch (type) {
    case FourCC("vmhd"):
    case FourCC("smhd"):
    case FourCC("nmhd"): {
      if (FAILED(Create(&mediaHeader_))) return E_FAIL;
      // The sample table came first: its descriptions can be parsed now.
      if (IsReading() && stbl_ && stbl_->GetSampleDescriptionAtom())
        stbl_->GetSampleDescriptionAtom()->ParseSampleDescriptions(mediaHeader_->GetMediaKind());
      return S_OK;
    }
    case FourCC("stbl"): {
      if (FAILED(Create(&stbl_))) return E_FAIL;
      if (IsReading() && mediaHeader_) {
        CMP4SampleDescriptionAtom* stsd = stbl_->GetSampleDescriptionAtom();
        if (!stsd) return E_FAIL;
        // Descriptions that do not parse leave the track without any: it
        // gets no pin, and the file's other tracks still play.
        stsd->ParseSampleDescriptions(mediaHeader_->GetMediaKind());
      }
      return S_OK;
    }
    case FourCC("dinf"):
      return Create(&dinf_);
    default:
      return E_NOTIMPL;
  }
}

void CMP4MediaInformationAtom::ListNewChildren() {
  for (uint32_t type : {FourCC("vmhd"), FourCC("dinf"), FourCC("stbl")}) AddChildType(type);
}

}  // namespace mp4demux
