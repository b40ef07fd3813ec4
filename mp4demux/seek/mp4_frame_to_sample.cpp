#include "mp4demux/seek/mp4_frame_to_sample.h"

#include <algorithm>
#include <iterator>
#include <vector>
#include <map>

#include "mp4demux/mp4_samples_table.h"

namespace mp4demux {
namespace {

bool IsOwnSyncSample(const MP4SampleRecord& r) { return r.syncOffset == r.offset; }

int64_t PrerollPictures(const CMP4SamplesTable& table, int32_t trackID) {
  int64_t count = 0;
  for (const auto& entry : table.GetSamples())
    count += entry.second->trackID == trackID && (entry.second->preroll || entry.second->unshown);
  return count;
}

bool LeavesBVopsOut(const CMP4SamplesTable& table, int32_t trackID) {
  for (const auto& entry : table.GetSamples())
    if (entry.second->trackID == trackID && entry.second->fieldLeftOut) return true;
  return false;
}

// Where B-VOPs are left out for their field distances, sample numbers no
// longer follow frame numbers: the pictures shown, ranked as shown.
HRESULT ShownPictureToSample(const CMP4SamplesTable& table, int32_t trackID, int64_t frame, int64_t* sampleIndex) {
  std::vector<const MP4SampleRecord*> shown;
  for (const auto& entry : table.GetSamples()) {
    const MP4SampleRecord& r = *entry.second;
    if (r.trackID == trackID && !r.preroll && !r.pastEnd && !r.unshown && !r.fieldLeftOut) shown.push_back(&r);
  }
  if (frame >= static_cast<int64_t>(shown.size())) return E_FAIL;
  const auto nth = shown.begin() + static_cast<ptrdiff_t>(frame);
  std::nth_element(shown.begin(), nth, shown.end(),
                   [](const MP4SampleRecord* a, const MP4SampleRecord* b) { return a->shownPlace < b->shownPlace; });
  *sampleIndex = (*nth)->number - 1;
  return S_OK;
}

}  // namespace

HRESULT FrameToSample(const CMP4SamplesTable& table, int32_t trackID, int64_t frame, int64_t* sampleIndex) {
  if (!sampleIndex || frame < 0 || frame >= INT32_MAX) return E_FAIL;
  if (LeavesBVopsOut(table, trackID)) return ShownPictureToSample(table, trackID, frame, sampleIndex);
  // The pictures before the start the track's edits set, and the B-VOPs
  // without a past reference, are decoded, never shown: they come first in
  // display order, and have no frame number.
  frame += PrerollPictures(table, trackID);
  const auto end = table.End();
  const auto s = table.FindSampleByNumber(trackID, frame + 1);
  if (s == end) return E_FAIL;

  // The window starts at the sync sample before the one that opens S's
  // group, so pictures of the previous group shown late still rank right.
  // A track without a sync sample before S starts at its first sample.
  auto window = end;
  auto firstOfTrack = end;
  int found = 0;
  for (auto it = std::next(s);;) {
    --it;
    const MP4SampleRecord& r = *it->second;
    if (r.trackID == trackID) {
      firstOfTrack = it;
      if (IsOwnSyncSample(r)) {
        window = it;
        if (++found == 2) break;
      }
    }
    if (it == table.GetSamples().begin()) break;
  }
  if (window == end) window = firstOfTrack;

  // The track's pictures from the window to the next group after S, in
  // display order. Only this track's own sync samples end the window:
  // the samples of other tracks stored between pictures say nothing about
  // where a group of pictures ends.
  const uint64_t sOffset = s->second->offset;
  // Ranked as shown: a sample of no duration shares its time with the next
  // one and is a picture of its own all the same. Pictures past the edit's
  // end have no frame number: they are left out of the ranking, as they
  // are of the frame list. Without composition offsets they are the last
  // decoded, and a picture decoded before one of them may be shown after
  // it, so they need not rank last.
  std::map<int32_t, const MP4SampleRecord*> shown;
  for (auto it = window; it != end; ++it) {
    const MP4SampleRecord& r = *it->second;
    if (r.trackID != trackID) continue;
    if (it != window && IsOwnSyncSample(r) && r.offset > sOffset) break;
    if (!r.pastEnd) shown[r.shownPlace] = &r;
  }
  const int64_t position = frame + 1 - window->second->number;
  if (position < 0 || position >= static_cast<int64_t>(shown.size())) return E_FAIL;
  const MP4SampleRecord& picture = *std::next(shown.begin(), static_cast<ptrdiff_t>(position))->second;
  *sampleIndex = picture.number - 1;
  return S_OK;
}

}  // namespace mp4demux
