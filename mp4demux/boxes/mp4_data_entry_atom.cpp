/*
 * Reads one data reference entry and keeps its bytes as read, so that writing gives back the same
 * payload.
 */
#include "mp4demux/boxes/mp4_data_entry_atom.h"

namespace mp4demux {

HRESULT CMP4DEAtom::Read(CMP4BaseStream& s) {
  if (FAILED(ReadVersionAndFlags(s))) return E_FAIL;
  if (Left() > 0) {
    raw_.resize(Left());
    if (FAILED(GetBytes(s, reinterpret_cast<uint8_t*>(raw_.data()), raw_.size()))) return E_FAIL;
    // The text ends at the first zero byte; without one, find returns npos and the whole payload
    // is the text.
    const std::string text = raw_.substr(0, raw_.find('\0'));
    if (type_ == FourCC("urn ")) name_ = text;
    else if (type_ == FourCC("url ")) location_ = text;
  }
  return CheckComplete();
}

HRESULT CMP4DEAtom::WritePayload(CMP4BaseStream& s) {
  const HRESULT hr = WriteVersionAndFlags(s);
  if (FAILED(hr) || raw_.empty()) return hr;
  return s.WriteBytes(reinterpret_cast<const uint8_t*>(raw_.data()), raw_.size());
}

}  // namespace mp4demux
