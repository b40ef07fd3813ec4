/*
 * Loads 4-byte track IDs until fewer than 4 bytes are left, lets CheckComplete decide the result,
 * and writes the IDs in list order.
 */
#include "mp4demux/boxes/mp4_track_reference_type_atom.h"

namespace mp4demux {

HRESULT CMP4TrackReferenceTypeAtom::Read(CMP4BaseStream& s) {
  while (Left() >= 4) {
    uint32_t id = 0;
    if (FAILED(Get32(s, id))) return E_FAIL;
    trackIDs_.push_back(id);
  }
  return CheckComplete();
}

HRESULT CMP4TrackReferenceTypeAtom::WritePayload(CMP4BaseStream& s) {
  for (uint32_t id : trackIDs_)
    if (FAILED(s.Write32(id))) return E_FAIL;
  return S_OK;
}

}  // namespace mp4demux
