/*
 * Reads, writes and looks up the two run-length tables that give samples their durations and
 * composition offsets. Both atoms load their table as a flat list of 32-bit words, which TakeRuns
 * pairs into runs, and both find a sample through MP4TimeRuns::At. A lookup moves the cursor kept
 * there, so even a plain query changes state.
 */
#include "mp4demux/boxes/mp4_time_to_sample_atom.h"

namespace mp4demux {

namespace {

void TakeRuns(const std::vector<uint32_t>& flat, std::vector<MP4TimeRun>& runs) {
  runs.resize(flat.size() / 2);
  for (size_t i = 0; i < runs.size(); ++i) runs[i] = {flat[2 * i], flat[2 * i + 1]};
}

HRESULT WriteRuns(CMP4BaseStream& s, const std::vector<MP4TimeRun>& runs) {
  HRESULT hr = s.Write32(static_cast<uint32_t>(runs.size()));
  for (const MP4TimeRun& r : runs) {
    if (SUCCEEDED(hr)) hr = s.Write32(r.count);
    if (SUCCEEDED(hr)) hr = s.Write32(r.value);
  }
  return hr;
}

}  // namespace

// With runs {3, 10} and {2, 20}, sample 4 steps over the first run (4 >= 1 + 3), entryFirst_
// becomes 4 and the value is 20. Sample 6 lies past both runs and fails.
HRESULT MP4TimeRuns::At(uint64_t n, uint32_t* value) {
  if (n == 0) return E_FAIL;
  // A failed lookup leaves the cursor past the last run, so the next call starts over, as does a
  // call for an earlier sample.
  if (entry_ >= runs.size() || n < entryFirst_) {
    entry_ = 0;
    entryFirst_ = 1;
  }
  // Runs of count 0 hold no sample and are stepped over.
  while (entry_ < runs.size() && n >= entryFirst_ + runs[entry_].count) {
    entryFirst_ += runs[entry_].count;
    ++entry_;
  }
  if (entry_ >= runs.size()) return E_FAIL;
  *value = runs[entry_].value;
  return S_OK;
}

HRESULT CMP4TimeToSampleAtom::Read(CMP4BaseStream& s) {
  uint32_t count = 0;
  std::vector<uint32_t> flat;
  HRESULT hr = ReadVersionAndFlags(s);
  if (SUCCEEDED(hr)) hr = Get32(s, count);
  // The word count is computed in 32 bits: 0x80000000 entries times 2 would wrap to 0.
  if (SUCCEEDED(hr) && count > UINT32_MAX / 2) hr = E_FAIL;
  if (SUCCEEDED(hr)) hr = GetTable(s, count * 2, flat);
  if (FAILED(hr)) return E_FAIL;
  TakeRuns(flat, runs_.runs);
  return CheckComplete();
}

HRESULT CMP4TimeToSampleAtom::GetSampleDuration(uint64_t n, uint32_t* duration) {
  *duration = 0;
  return runs_.At(n, duration);
}

HRESULT CMP4TimeToSampleAtom::WritePayload(CMP4BaseStream& s) {
  const HRESULT hr = WriteVersionAndFlags(s);
  return FAILED(hr) ? hr : WriteRuns(s, runs_.runs);
}

HRESULT CMP4CompositionTimeToSampleAtom::Read(CMP4BaseStream& s) {
  uint32_t count = 0;
  std::vector<uint32_t> flat;
  HRESULT hr = ReadVersionAndFlags(s);
  if (SUCCEEDED(hr)) hr = Get32(s, count);
  if (SUCCEEDED(hr) && count > UINT32_MAX / 2) hr = E_FAIL;
  if (SUCCEEDED(hr) && count) hr = GetTable(s, count * 2, flat);
  if (FAILED(hr)) return E_FAIL;
  TakeRuns(flat, runs_.runs);
  return CheckComplete();
}

HRESULT CMP4CompositionTimeToSampleAtom::GetCompositionOffset(uint64_t n, int64_t* offset) {
  *offset = 0;
  if (runs_.runs.empty()) return S_OK;
  // The stored bits 0xFFFFFFFF mean -1 in version 1 and 4294967295 in version 0.
  uint32_t value = 0;
  const HRESULT hr = runs_.At(n, &value);
  if (FAILED(hr)) return hr;
  *offset = version_ ? int64_t{static_cast<int32_t>(value)} : int64_t{value};
  return S_OK;
}

HRESULT CMP4CompositionTimeToSampleAtom::WritePayload(CMP4BaseStream& s) {
  const HRESULT hr = WriteVersionAndFlags(s);
  return FAILED(hr) ? hr : WriteRuns(s, runs_.runs);
}

}  // namespace mp4demux
