#include "mp4demux/mp4_sample_record_count.h"

#include <cstddef>
#include <limits>

#include "mp4demux/boxes/mp4_movie_atom.h"
#include "mp4demux/mp4_sample_record.h"

namespace mp4demux {

HRESULT CountSampleRecords(const CMP4MovieAtom& movie, uint64_t fileSize, uint64_t* records) {
  *records = 0;
  if (movie.GetTracks().empty()) return E_FAIL;
  uint64_t total = 0;
  for (const CMP4TrackAtom* track : movie.GetTracks()) {
    const CMP4SampleTableAtom* stbl = track->GetSampleTable();
    // A track without sample sizes yields no samples.
    if (!stbl || !stbl->GetSampleSizes()) continue;
    total += stbl->GetSampleSizes()->GetSampleCount();  // 32-bit counts: no overflow in 64 bits
    if (total > fileSize) return E_FAIL;
  }
  if (total > std::numeric_limits<size_t>::max() / sizeof(MP4SampleRecord)) return E_FAIL;
  *records = total;
  return S_OK;
}

}  // namespace mp4demux
