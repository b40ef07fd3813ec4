/*
 * Builds, reads and writes the track header. The version picks 64-bit or 32-bit times, and Read
 * and WritePayload go through the fields in the same order, so a change to one needs the same
 * change in the other and in PayloadSize. After a failed step the later reads or writes are
 * skipped and the first error is kept.
 */
#include "mp4demux/boxes/mp4_track_header_atom.h"

#include <algorithm>
#include <iterator>

namespace mp4demux {

// Flags 7 set the three lowest bits: track enabled, used in the movie and used in the preview.
CMP4TrackHeaderAtom::CMP4TrackHeaderAtom() : CMP4FullAtom(FourCC("tkhd"), 0, 7) {
  times_.SetTimes(MP4Now());
  std::copy(std::begin(kMP4UnityMatrix), std::end(kMP4UnityMatrix), matrix_);
}

HRESULT CMP4TrackHeaderAtom::Read(CMP4BaseStream& s) {
  HRESULT hr = ReadVersionAndFlags(s);
  if (version_) {
    if (SUCCEEDED(hr)) hr = Get64(s, times_.creationTime64);
    if (SUCCEEDED(hr)) hr = Get64(s, times_.modificationTime64);
  } else {
    if (SUCCEEDED(hr)) hr = Get32(s, times_.creationTime32);
    if (SUCCEEDED(hr)) hr = Get32(s, times_.modificationTime32);
  }
  if (SUCCEEDED(hr)) hr = Get32(s, trackID_);
  if (SUCCEEDED(hr)) hr = Skip(s, 4);
  if (version_) {
    if (SUCCEEDED(hr)) hr = Get64(s, times_.duration64);
  } else {
    if (SUCCEEDED(hr)) hr = Get32(s, times_.duration32);
  }
  if (SUCCEEDED(hr)) hr = Skip(s, 8);
  uint16_t layer = 0;
  uint16_t group = 0;
  if (SUCCEEDED(hr)) hr = Get16(s, layer);
  if (SUCCEEDED(hr)) hr = Get16(s, group);
  // Read as unsigned and then reinterpreted, so the stored 0xFFFF becomes layer -1.
  layer_ = static_cast<int16_t>(layer);
  alternateGroup_ = static_cast<int16_t>(group);
  if (SUCCEEDED(hr)) hr = GetFixed8_8(s, volume_);
  if (SUCCEEDED(hr)) hr = Skip(s, 2);
  for (uint32_t& m : matrix_)
    if (SUCCEEDED(hr)) hr = Get32(s, m);
  if (SUCCEEDED(hr)) hr = Get32(s, width_);
  if (SUCCEEDED(hr)) hr = Get32(s, height_);
  return FAILED(hr) ? E_FAIL : CheckComplete();
}

HRESULT CMP4TrackHeaderAtom::WritePayload(CMP4BaseStream& s) {
  HRESULT hr = WriteVersionAndFlags(s);
  if (version_) {
    if (SUCCEEDED(hr)) hr = s.Write64(times_.creationTime64);
    if (SUCCEEDED(hr)) hr = s.Write64(times_.modificationTime64);
  } else {
    if (SUCCEEDED(hr)) hr = s.Write32(times_.creationTime32);
    if (SUCCEEDED(hr)) hr = s.Write32(times_.modificationTime32);
  }
  // In version 0 the sizes add up to 4 + 20 + 16 + 36 + 8 = 84 bytes: version and flags, times
  // with ID, the block up to the volume's padding, matrix, and width with height.
  if (SUCCEEDED(hr)) hr = s.Write32(trackID_);
  if (SUCCEEDED(hr)) hr = s.WriteBytes(nullptr, 4);
  if (SUCCEEDED(hr)) hr = version_ ? s.Write64(times_.duration64) : s.Write32(times_.duration32);
  if (SUCCEEDED(hr)) hr = s.WriteBytes(nullptr, 8);
  if (SUCCEEDED(hr)) hr = s.Write16(static_cast<uint16_t>(layer_));
  if (SUCCEEDED(hr)) hr = s.Write16(static_cast<uint16_t>(alternateGroup_));
  if (SUCCEEDED(hr)) hr = s.WriteFixed8_8(volume_);
  if (SUCCEEDED(hr)) hr = s.WriteBytes(nullptr, 2);
  for (uint32_t m : matrix_)
    if (SUCCEEDED(hr)) hr = s.Write32(m);
  if (SUCCEEDED(hr)) hr = s.Write32(width_);
  if (SUCCEEDED(hr)) hr = s.Write32(height_);
  return hr;
}

}  // namespace mp4demux
