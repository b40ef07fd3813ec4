#include "mp4demux/boxes/mp4_media_information_header_atom.h"

namespace mp4demux {

uint32_t CMP4MediaInformationHeaderAtom::FieldBytes() const {
  if (type_ == FourCC("vmhd")) return 8;  // graphics mode, colour
  if (type_ == FourCC("smhd")) return 4;  // balance, reserved
  return 0;
}

uint32_t CMP4MediaInformationHeaderAtom::GetMediaKind() const {
  if (type_ == FourCC("vmhd")) return FourCC("vide");
  if (type_ == FourCC("smhd")) return FourCC("soun");
  return FourCC("odsm");
}

HRESULT CMP4MediaInformationHeaderAtom::Read(CMP4BaseStream& s) {
  HRESULT hr = ReadVersionAndFlags(s);
  if (SUCCEEDED(hr)) hr = GetBytes(s, fields_, FieldBytes());
  return FAILED(hr) ? E_FAIL : CheckComplete();
}

HRESULT CMP4MediaInformationHeaderAtom::WritePayload(CMP4BaseStream& s) {
  const HRESULT hr = WriteVersionAndFlags(s);
  return FAILED(hr) ? hr : s.WriteBytes(fields_, FieldBytes());
}

}  // namespace mp4demux
