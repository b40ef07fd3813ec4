#include "mp4demux/boxes/mp4_extended_atom.h"

namespace mp4demux {

HRESULT CMP4ExtendedAtom::Read(CMP4BaseStream& stream) {
  if (FAILED(Skip(stream, Left()))) return E_FAIL;
  return CheckComplete();
}

}  // namespace mp4demux
