/*
 * Keeps everything left in the box as raw bytes, which WritePayload writes back unchanged.
 */
#include "mp4demux/boxes/mp4_config_payload_atom.h"

namespace mp4demux {

HRESULT CMP4ConfigPayloadAtom::Read(CMP4BaseStream& s) {
  payload_.resize(Left());
  if (FAILED(GetBytes(s, payload_.data(), payload_.size()))) return E_FAIL;
  return CheckComplete();
}

}  // namespace mp4demux
