/*
 * Reads and writes the edit list. The version decides the entry layout: 12 bytes with 32-bit times
 * for version 0, otherwise 20 bytes with 64-bit times.
 */
#include "mp4demux/boxes/mp4_edit_list_atom.h"

namespace mp4demux {

HRESULT CMP4EditListAtom::Read(CMP4BaseStream& s) {
  uint32_t count = 0;
  HRESULT hr = ReadVersionAndFlags(s);
  if (SUCCEEDED(hr)) hr = Get32(s, count);
  // Dividing avoids an overflowing product: with 30 bytes left in version 0, 30 / 12 allows 2
  // entries, and a count of 3 fails.
  if (FAILED(hr) || count > Left() / EntryBytes()) return E_FAIL;
  for (uint32_t i = 0; i < count; ++i) {
    MP4EditListEntry e;
    // Only the pair of fields for this version is filled; the other pair stays 0.
    if (version_) {
      uint64_t time = 0;
      hr = Get64(s, e.segmentDuration64);
      if (SUCCEEDED(hr)) hr = Get64(s, time);
      e.mediaTime64 = static_cast<int64_t>(time);
    } else {
      uint32_t time = 0;
      hr = Get32(s, e.segmentDuration32);
      if (SUCCEEDED(hr)) hr = Get32(s, time);
      // The media time is signed: 0xFFFFFFFF becomes -1, which marks an empty edit.
      e.mediaTime32 = static_cast<int32_t>(time);
    }
    uint16_t whole = 0;
    uint16_t fraction = 0;
    if (SUCCEEDED(hr)) hr = Get16(s, whole);
    if (SUCCEEDED(hr)) hr = Get16(s, fraction);
    if (FAILED(hr)) return E_FAIL;
    e.mediaRateInteger = static_cast<int16_t>(whole);
    e.mediaRateFraction = static_cast<int16_t>(fraction);
    entries_.push_back(e);
  }
  return CheckComplete();
}

HRESULT CMP4EditListAtom::WritePayload(CMP4BaseStream& s) {
  HRESULT hr = WriteVersionAndFlags(s);
  if (SUCCEEDED(hr)) hr = s.Write32(static_cast<uint32_t>(entries_.size()));
  for (const MP4EditListEntry& e : entries_) {
    // Entries given to AddEntry must fill the pair that version_ selects, since the other is not
    // written.
    if (version_) {
      if (SUCCEEDED(hr)) hr = s.Write64(e.segmentDuration64);
      if (SUCCEEDED(hr)) hr = s.Write64(static_cast<uint64_t>(e.mediaTime64));
    } else {
      if (SUCCEEDED(hr)) hr = s.Write32(e.segmentDuration32);
      if (SUCCEEDED(hr)) hr = s.Write32(static_cast<uint32_t>(e.mediaTime32));
    }
    if (SUCCEEDED(hr)) hr = s.Write16(static_cast<uint16_t>(e.mediaRateInteger));
    if (SUCCEEDED(hr)) hr = s.Write16(static_cast<uint16_t>(e.mediaRateFraction));
  }
  return hr;
}

}  // namespace mp4demux
