/*
 * Reads or makes the elst child and leaves other kinds to the container.
 */
#include "mp4demux/boxes/mp4_edit_atom.h"

namespace mp4demux {

HRESULT CMP4EditAtom::CreateChild(uint32_t type) { return type == FourCC("elst") ? Create(&elst_) : E_NOTIMPL; }

void CMP4EditAtom::ListNewChildren() { AddChildType(FourCC("elst")); }

}  // namespace mp4demux
