/*
 * Maps a sample number to its chunk. AddEntry gives each run the number of its first sample, both
 * when reading and when building, and the lookup searches those numbers.
 */
#include "mp4demux/boxes/mp4_sample_to_chunk_atom.h"

#include <algorithm>

namespace mp4demux {

void CMP4SampleToChunkAtom::AddEntry(uint32_t firstChunk, uint32_t samplesPerChunk, uint32_t descriptionIndex) {
  MP4SampleToChunkEntry e{firstChunk, samplesPerChunk, descriptionIndex, firstChunk};
  if (!entries_.empty()) {
    const MP4SampleToChunkEntry& p = entries_.back();
    // Chunk numbers that go backwards give no samples to the earlier run.
    const uint64_t chunks = firstChunk > p.firstChunk ? firstChunk - p.firstChunk : 0;
    // Runs (chunk 1, 3 samples) and (chunk 5, 2 samples) start at samples 1 and 1 + 4 * 3 = 13.
    // The numbers never fall, which the binary search needs.
    e.firstSample = p.firstSample + chunks * p.samplesPerChunk;
  }
  entries_.push_back(e);
}

HRESULT CMP4SampleToChunkAtom::Read(CMP4BaseStream& s) {
  uint32_t count = 0;
  std::vector<uint32_t> flat;
  HRESULT hr = ReadVersionAndFlags(s);
  if (SUCCEEDED(hr)) hr = Get32(s, count);
  // Keeps count * 3 within 32 bits.
  if (SUCCEEDED(hr) && count > UINT32_MAX / 3) hr = E_FAIL;
  if (SUCCEEDED(hr)) hr = GetTable(s, count * 3, flat);
  if (FAILED(hr)) return E_FAIL;
  entries_.reserve(count);
  for (uint32_t i = 0; i < count; ++i) AddEntry(flat[3 * i], flat[3 * i + 1], flat[3 * i + 2]);
  return CheckComplete();
}

HRESULT CMP4SampleToChunkAtom::GetSampleChunkInfo(uint64_t n, uint64_t* chunk, uint64_t* firstSample,
                                                  uint32_t* descriptionIndex) const {
  if (entries_.empty()) return E_FAIL;
  // The last entry whose first sample is not above n; n below the first
  // entry's first sample gets the first entry.
  auto r = std::upper_bound(entries_.begin(), entries_.end(), n,
                            [](uint64_t v, const MP4SampleToChunkEntry& e) { return v < e.firstSample; });
  const MP4SampleToChunkEntry& q = r == entries_.begin() ? *r : *(r - 1);
  // Here firstSample lies above n, which GetSampleOffsetAndSize rejects.
  if (n < q.firstSample) {
    *chunk = q.firstChunk;
    *firstSample = q.firstSample;
    *descriptionIndex = q.sampleDescriptionIndex;
    return S_OK;
  }
  // Guards the division. Only the last run can get here with 0, since an earlier empty run shares
  // its first sample with the next and the search picks the later one.
  if (q.samplesPerChunk == 0) return E_FAIL;
  // With the runs above, sample 16 gives k = 3 / 2 = 1, so chunk 6 starting at sample 15. The last
  // run has no upper end.
  const uint64_t k = (n - q.firstSample) / q.samplesPerChunk;
  *chunk = q.firstChunk + k;
  *firstSample = q.firstSample + k * q.samplesPerChunk;
  *descriptionIndex = q.sampleDescriptionIndex;
  return *chunk > UINT32_MAX ? E_FAIL : S_OK;
}

HRESULT CMP4SampleToChunkAtom::WritePayload(CMP4BaseStream& s) {
  HRESULT hr = WriteVersionAndFlags(s);
  if (SUCCEEDED(hr)) hr = s.Write32(static_cast<uint32_t>(entries_.size()));
  for (const MP4SampleToChunkEntry& e : entries_) {
    if (SUCCEEDED(hr)) hr = s.Write32(e.firstChunk);
    if (SUCCEEDED(hr)) hr = s.Write32(e.samplesPerChunk);
    if (SUCCEEDED(hr)) hr = s.Write32(e.sampleDescriptionIndex);
  }
  return hr;
}

}  // namespace mp4demux
