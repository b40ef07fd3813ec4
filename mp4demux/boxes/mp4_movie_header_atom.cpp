#include "mp4demux/boxes/mp4_movie_header_atom.h"

#include <algorithm>
#include <iterator>

namespace mp4demux {

CMP4MovieHeaderAtom::CMP4MovieHeaderAtom() : CMP4FullAtom(FourCC("mvhd")), rate_(1.0f), volume_(1.0f) {
  times_.SetTimes(MP4Now());
  std::copy(std::begin(kMP4UnityMatrix), std::end(kMP4UnityMatrix), matrix_);
}

HRESULT CMP4MovieHeaderAtom::Read(CMP4BaseStream& s) {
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
  if (SUCCEEDED(hr)) hr = GetFixed16_16(s, rate_);
  if (SUCCEEDED(hr)) hr = GetFixed8_8(s, volume_);
  if (SUCCEEDED(hr)) hr = Skip(s, 10);
  for (uint32_t& m : matrix_)
    if (SUCCEEDED(hr)) hr = Get32(s, m);
  for (uint32_t& p : preDefined_)
    if (SUCCEEDED(hr)) hr = Get32(s, p);
  if (SUCCEEDED(hr)) hr = Get32(s, nextTrackID_);
  return FAILED(hr) ? E_FAIL : CheckComplete();
}

HRESULT CMP4MovieHeaderAtom::WritePayload(CMP4BaseStream& s) {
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
  if (SUCCEEDED(hr)) hr = s.WriteFixed16_16(rate_);
  if (SUCCEEDED(hr)) hr = s.WriteFixed8_8(volume_);
  if (SUCCEEDED(hr)) hr = s.WriteBytes(nullptr, 10);
  for (uint32_t m : matrix_)
    if (SUCCEEDED(hr)) hr = s.Write32(m);
  for (uint32_t p : preDefined_)
    if (SUCCEEDED(hr)) hr = s.Write32(p);
  if (SUCCEEDED(hr)) hr = s.Write32(nextTrackID_);
  return hr;
}

}  // namespace mp4demux
