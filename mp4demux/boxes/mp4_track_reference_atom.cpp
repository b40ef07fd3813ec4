/*
 * Makes a child for an 'mpod' or 'sync' box and lists it only once its creation succeeded; other
 * types get E_NOTIMPL.
 */
#include "mp4demux/boxes/mp4_track_reference_atom.h"

namespace mp4demux {

HRESULT CMP4TrackReferenceAtom::CreateChild(uint32_t type) {
  if (type != FourCC("mpod") && type != FourCC("sync")) return E_NOTIMPL;
  CMP4TrackReferenceTypeAtom* made = nullptr;
  const HRESULT hr = Create<CMP4TrackReferenceTypeAtom>(nullptr, &made);
  if (SUCCEEDED(hr)) references_.push_back(made);
  return hr;
}

void CMP4TrackReferenceAtom::ListNewChildren() {}

}  // namespace mp4demux
