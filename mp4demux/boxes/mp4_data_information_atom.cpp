/*
 * Reads or makes the dref child and answers E_NOTIMPL for other kinds, which the container then
 * skips.
 */
#include "mp4demux/boxes/mp4_data_information_atom.h"

namespace mp4demux {

HRESULT CMP4DataInformationAtom::CreateChild(uint32_t type) {
  return type == FourCC("dref") ? Create(&dref_) : E_NOTIMPL;
}

void CMP4DataInformationAtom::ListNewChildren() { AddChildType(FourCC("dref")); }

}  // namespace mp4demux
