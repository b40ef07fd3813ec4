#include "mp4demux/boxes/mp4_object_descriptor_atom.h"

#include <algorithm>
#include <vector>

namespace mp4demux {

HRESULT CMP4ObjectDescriptorAtom::Read(CMP4BaseStream& s) {
  uint8_t tag = 0;
  uint32_t length = 0;
  HRESULT hr = ReadVersionAndFlags(s);
  if (SUCCEEDED(hr)) hr = Get8(s, tag);
  if (SUCCEEDED(hr)) hr = ReadDescriptorLength(s, length);
  // Object descriptor ID with its flags, the descriptor and scene levels.
  if (SUCCEEDED(hr)) hr = Skip(s, 4);
  if (SUCCEEDED(hr)) hr = Get8(s, audioProfileLevel_);
  if (SUCCEEDED(hr)) hr = Get8(s, visualProfileLevel_);
  if (SUCCEEDED(hr)) hr = Skip(s, Left());
  return FAILED(hr) ? E_FAIL : CheckComplete();
}

HRESULT CMP4ObjectDescriptorAtom::WritePayload(CMP4BaseStream& s) {
  std::vector<uint32_t> ids(trackIDs_.begin(), trackIDs_.end());
  std::sort(ids.begin(), ids.end());
  HRESULT hr = WriteVersionAndFlags(s);
  if (SUCCEEDED(hr)) hr = s.Write8(0x10);
  if (SUCCEEDED(hr)) hr = s.Write8(static_cast<uint8_t>(7 + 6 * ids.size()));
  // Object descriptor ID 1, no URL, no inline profiles.
  if (SUCCEEDED(hr)) hr = s.Write16(0x004F);
  for (uint8_t level : {odProfileLevel_, sceneProfileLevel_, audioProfileLevel_, visualProfileLevel_,
                        graphicsProfileLevel_})
    if (SUCCEEDED(hr)) hr = s.Write8(level);
  for (uint32_t id : ids) {
    if (SUCCEEDED(hr)) hr = s.Write8(0x0E);
    if (SUCCEEDED(hr)) hr = s.Write8(4);
    if (SUCCEEDED(hr)) hr = s.Write32(id);
  }
  return hr;
}

}  // namespace mp4demux
