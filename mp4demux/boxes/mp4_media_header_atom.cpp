#include "mp4demux/boxes/mp4_media_header_atom.h"

namespace mp4demux {

CMP4MediaHeaderAtom::CMP4MediaHeaderAtom() : CMP4FullAtom(FourCC("mdhd")), language_(0x1513) {
  times_.SetTimes(MP4Now());
}

HRESULT CMP4MediaHeaderAtom::Read(CMP4BaseStream& s) {
  HRESULT hr = ReadVersionAndFlags(s);
  if (version_) {
    if (SUCCEEDED(hr)) hr = Get64(s, times_.creationTime64);
    if (SUCCEEDED(hr)) hr = Get64(s, times_.modificationTime64);
    if (SUCCEEDED(hr)) hr = Get32(s, timescale_);
    if (SUCCEEDED(hr)) hr = Get64(s, times_.duration64);
  } else {
    if (SUCCEEDED(hr)) hr = Get32(s, times_.creationTime32);
    if (SUCCEEDED(hr)) hr = Get32(s, times_.modificationTime32);
    if (SUCCEEDED(hr)) hr = Get32(s, timescale_);
    if (SUCCEEDED(hr)) hr = Get32(s, times_.duration32);
  }
  if (SUCCEEDED(hr)) hr = Get16(s, language_);
  if (SUCCEEDED(hr)) hr = Get16(s, preDefined_);
  return FAILED(hr) ? E_FAIL : CheckComplete();
}

HRESULT CMP4MediaHeaderAtom::WritePayload(CMP4BaseStream& s) {
  HRESULT hr = WriteVersionAndFlags(s);
  if (version_) {
    if (SUCCEEDED(hr)) hr = s.Write64(times_.creationTime64);
    if (SUCCEEDED(hr)) hr = s.Write64(times_.modificationTime64);
    if (SUCCEEDED(hr)) hr = s.Write32(timescale_);
    if (SUCCEEDED(hr)) hr = s.Write64(times_.duration64);
  } else {
    if (SUCCEEDED(hr)) hr = s.Write32(times_.creationTime32);
    if (SUCCEEDED(hr)) hr = s.Write32(times_.modificationTime32);
    if (SUCCEEDED(hr)) hr = s.Write32(timescale_);
    if (SUCCEEDED(hr)) hr = s.Write32(times_.duration32);
  }
  if (SUCCEEDED(hr)) hr = s.Write16(language_);
  if (SUCCEEDED(hr)) hr = s.Write16(preDefined_);
  return hr;
}

}  // namespace mp4demux
