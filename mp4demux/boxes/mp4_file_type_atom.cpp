#include "mp4demux/boxes/mp4_file_type_atom.h"

namespace mp4demux {

HRESULT CMP4FileTypeAtom::Read(CMP4BaseStream& s) {
  HRESULT hr = Get32(s, majorBrand_);
  if (SUCCEEDED(hr)) hr = Get32(s, minorVersion_);
  if (FAILED(hr) || Left() % 4 != 0) return E_FAIL;
  brands_.resize(Left() / 4);
  for (uint32_t& brand : brands_)
    if (FAILED(Get32(s, brand))) return E_FAIL;
  return CheckComplete();
}

HRESULT CMP4FileTypeAtom::WritePayload(CMP4BaseStream& s) {
  HRESULT hr = s.Write32(majorBrand_);
  if (SUCCEEDED(hr)) hr = s.Write32(minorVersion_);
  for (uint32_t brand : brands_)
    if (SUCCEEDED(hr)) hr = s.Write32(brand);
  return hr;
}

}  // namespace mp4demux
