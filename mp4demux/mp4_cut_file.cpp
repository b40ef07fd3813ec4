/*
 * Takes the largest offset plus size over the samples of all tracks, once a count of the movie's
 * sample records has succeeded.
 */
#include "mp4demux/mp4_cut_file.h"

#include <algorithm>

#include "mp4demux/boxes/mp4_movie_atom.h"
#include "mp4demux/mp4_sample_record_count.h"

namespace mp4demux {

uint64_t SampleDataEnd(const CMP4MovieAtom& movie, uint64_t fileSize) {
  uint64_t records = 0;
  if (FAILED(CountSampleRecords(movie, fileSize, &records))) return 0;
  uint64_t end = 0;
  for (CMP4TrackAtom* track : movie.GetTracks()) {
    CMP4SampleTableAtom* stbl = track->GetSampleTable();
    if (!stbl || !stbl->GetSampleSizes()) continue;
    const uint32_t count = stbl->GetSampleSizes()->GetSampleCount();
    // Sample numbers start at 1. A failed lookup ends this track only; what it gave so far still
    // counts.
    for (uint32_t n = 1; n <= count; ++n) {
      MP4SampleInformation info;
      if (FAILED(stbl->GetSampleInformation(n, &info))) break;
      // Pinned at the maximum, because a wrapped sum would look like a small end.
      const uint64_t last = info.offset > UINT64_MAX - info.size ? UINT64_MAX : info.offset + info.size;
      end = std::max(end, last);
    }
  }
  return end;
}

}  // namespace mp4demux
