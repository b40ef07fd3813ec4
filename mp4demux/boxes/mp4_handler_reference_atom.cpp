#include "mp4demux/boxes/mp4_handler_reference_atom.h"

namespace mp4demux {

HRESULT CMP4HandlerReferenceAtom::Read(CMP4BaseStream& s) {
  HRESULT hr = ReadVersionAndFlags(s);
  if (SUCCEEDED(hr)) hr = Get32(s, preDefined_);
  if (SUCCEEDED(hr)) hr = Get32(s, handlerType_);
  if (SUCCEEDED(hr)) hr = GetBytes(s, reserved_, 12);
  if (FAILED(hr) || Left() == 0) return E_FAIL;
  name_.resize(Left());
  if (FAILED(GetBytes(s, name_.data(), name_.size()))) return E_FAIL;
  name_.back() = 0;
  return CheckComplete();
}

HRESULT CMP4HandlerReferenceAtom::WritePayload(CMP4BaseStream& s) {
  HRESULT hr = WriteVersionAndFlags(s);
  if (SUCCEEDED(hr)) hr = s.Write32(preDefined_);
  if (SUCCEEDED(hr)) hr = s.Write32(handlerType_);
  if (SUCCEEDED(hr)) hr = s.WriteBytes(reserved_, 12);
  if (SUCCEEDED(hr) && !name_.empty()) hr = s.WriteBytes(name_.data(), name_.size());
  return hr;
}

}  // namespace mp4demux
