/*
 * Finds the sync sample governing a given sample and tells whether a sample is listed. Each query
 * keeps its own cursor, so mixing them does not disturb either; both rely on rising numbers.
 */
#include "mp4demux/boxes/mp4_sync_sample_atom.h"

#include <algorithm>

namespace mp4demux {

HRESULT CMP4SyncSampleAtom::Read(CMP4BaseStream& s) {
  uint32_t count = 0;
  HRESULT hr = ReadVersionAndFlags(s);
  if (SUCCEEDED(hr)) hr = Get32(s, count);
  if (SUCCEEDED(hr)) hr = GetTable(s, count, numbers_);
  return FAILED(hr) ? E_FAIL : CheckComplete();
}

HRESULT CMP4SyncSampleAtom::GetSyncSample(uint64_t n, uint64_t* sync) {
  *sync = 0;
  if (numbers_.empty()) return E_FAIL;
  // Going backwards restarts at the first entry.
  if (cursor_ >= numbers_.size() || n < numbers_[cursor_]) cursor_ = 0;
  // One step per call in rising order.
  for (size_t i = cursor_; i + 1 < numbers_.size() && i <= cursor_ + 1; ++i) {
    if (n < numbers_[i + 1] && n >= numbers_[i]) {
      cursor_ = i;
      *sync = numbers_[i];
      return S_OK;
    }
  }
  // Handles longer jumps and the last entry, which has no successor to compare with.
  auto it = std::upper_bound(numbers_.begin(), numbers_.end(), n);
  if (it == numbers_.begin()) {
    *sync = numbers_.front();
    return S_OK;
  }
  cursor_ = static_cast<size_t>(it - numbers_.begin()) - 1;
  *sync = numbers_[cursor_];
  return S_OK;
}

bool CMP4SyncSampleAtom::IsListed(uint64_t n) {
  if (listedCursor_ >= numbers_.size() || n < numbers_[listedCursor_]) listedCursor_ = 0;
  while (listedCursor_ < numbers_.size() && numbers_[listedCursor_] < n) ++listedCursor_;
  if (listedCursor_ < numbers_.size() && numbers_[listedCursor_] == n) return true;
  // Past the last number, the next query starts over.
  if (listedCursor_ >= numbers_.size()) listedCursor_ = 0;
  return false;
}

HRESULT CMP4SyncSampleAtom::WritePayload(CMP4BaseStream& s) {
  HRESULT hr = WriteVersionAndFlags(s);
  if (SUCCEEDED(hr)) hr = s.Write32(static_cast<uint32_t>(numbers_.size()));
  for (uint32_t v : numbers_)
    if (SUCCEEDED(hr)) hr = s.Write32(v);
  return hr;
}

}  // namespace mp4demux
