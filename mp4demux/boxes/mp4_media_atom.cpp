#include "mp4demux/boxes/mp4_media_atom.h"

namespace mp4demux {

HRESULT CMP4MediaAtom::CreateChild(uint32_t type) {
  switch (type) {
    case FourCC("mdhd"):
      return Create(&mdhd_);
    case FourCC("hdlr"):
      return Create(&hdlr_);
    case FourCC("minf"):
      return Create(&minf_);
    default:
      return E_NOTIMPL;
  }
}

void CMP4MediaAtom::ListNewChildren() {
  for (uint32_t type : {FourCC("mdhd"), FourCC("hdlr"), FourCC("minf")}) AddChildType(type);
}

}  // namespace mp4demux
