/*
 * Keeps the records in a map ordered by file offset, so walking the map reads the file from front
 * to back. The map holds the caller's pointers and owns nothing, so the records must stay in place
 * until Clear. AddSample fills it, and MarkSkippedSamples runs after the last add, because it
 * compares neighbours. The cursor then serves GetNextRecord and GetDistanceToNextSample, and a
 * seek moves it through SetCurrentSample. Looking up by number also needs SetMovie, again after
 * each Clear.
 */
#include "mp4demux/mp4_samples_table.h"

#include "mp4demux/boxes/mp4_four_cc.h"
#include "mp4demux/boxes/mp4_movie_atom.h"

namespace mp4demux {

HRESULT CMP4SamplesTable::SetMovie(CMP4MovieAtom* movie) {
  if (!movie) return E_FAIL;
  movie_ = movie;
  return S_OK;
}

void CMP4SamplesTable::Clear() {
  samples_.clear();
  counts_.clear();
  // Clearing the map invalidates a cursor that stood on a record, so it is parked at the end.
  cursor_ = samples_.end();
  longestDuration_ = 0;
  movie_ = nullptr;
}

HRESULT CMP4SamplesTable::AddSample(MP4SampleRecord* record) {
  // The stored value is one less than the records added: a track's first record leaves 0 and gets
  // number 1, its third leaves 2 and gets number 3.
  auto [count, fresh] = counts_.try_emplace(record->trackID, 0);
  if (!fresh) ++count->second;
  if (record->number == -1) record->number = count->second + 1;
  if (record->duration < 0 || record->decodeEnd - record->decodeStart < 0) {
    record->decodeEnd = record->decodeStart + 1.0;
    record->duration = 1.0;
  }
  // The first record at an offset keeps it; a later one there is counted and numbered but not
  // reachable through the map.
  samples_.try_emplace(record->offset, record);
  if (samples_.size() == 1) cursor_ = samples_.begin();
  return S_OK;
}

void CMP4SamplesTable::MarkSkippedSamples() {
  if (samples_.empty()) return;
  auto b = samples_.begin();
  // Compares direct neighbours only. A record at 100 of 50 bytes is flagged when the next starts
  // at 140, not when it starts at 150.
  for (auto a = b++; b != samples_.end(); a = b++) {
    MP4SampleRecord* r = a->second;
    // A sample lasting 0 s is delivered like any other: it only shares its
    // decoding time with the next.
    if (r->offset + r->size > b->second->offset) r->skip = 1;
  }
}

int32_t CMP4SamplesTable::GetTrackSampleCount(int32_t trackID) const {
  auto it = counts_.find(trackID);
  return it == counts_.end() ? 0 : it->second + 1;
}

uint64_t CMP4SamplesTable::GetFirstSampleOffset(int32_t trackID) const {
  for (const auto& [offset, r] : samples_)
    if (r->trackID == trackID) return offset;
  return 0;
}

double CMP4SamplesTable::GetTrackDuration(int32_t trackID) {
  double sum = 0;
  for (const auto& entry : samples_)
    if (entry.second->trackID == trackID) sum += entry.second->duration;
  if (sum >= longestDuration_) longestDuration_ = sum;
  return sum;
}

uint64_t CMP4SamplesTable::GetTrackSize(int32_t trackID) const {
  uint64_t sum = 0;
  for (const auto& entry : samples_)
    if (entry.second->trackID == trackID) sum += entry.second->size;
  return sum;
}

CMP4SamplesTable::Position CMP4SamplesTable::FindSampleByTime(int32_t trackID, double seconds) const {
  for (auto it = samples_.begin(); it != samples_.end(); ++it) {
    const MP4SampleRecord* r = it->second;
    if (r->trackID != trackID) continue;
    double start = r->decodeStart + r->compositionOffset;
    double end = r->decodeEnd + r->compositionOffset;
    double t = seconds;
    if (r->handler == FourCC("vide") || r->handler == FourCC("soun")) {
      start += r->duration * 0.3333333333333333;
      end += r->duration * 0.3333333333333333;
      // Adding a third to both ends and half to the time moves the window a sixth of a duration
      // earlier. A sample shown from 3.0 to 3.6 s is found for times from 2.9 up to, but not
      // including, 3.5.
      t = seconds + r->duration / 2;
    }
    if (start <= t && t < end) return it;
  }
  return samples_.end();
}

CMP4SamplesTable::Position CMP4SamplesTable::FindSampleByNumber(int32_t trackID, int64_t number) const {
  if (!movie_ || number <= 0 || number > INT32_MAX) return samples_.end();
  CMP4TrackAtom* track = movie_->GetTrack(static_cast<uint32_t>(trackID));
  CMP4SampleTableAtom* stbl = track ? track->GetSampleTable() : nullptr;
  MP4SampleInformation info;
  if (!stbl || FAILED(stbl->GetSampleInformation(static_cast<uint64_t>(number), &info))) return samples_.end();
  auto it = samples_.find(info.offset);
  // The offset may be held by another track's record or by another sample of this one, so track
  // and number must both match.
  if (it == samples_.end() || it->second->trackID != trackID || it->second->number != number) return samples_.end();
  return it;
}

HRESULT CMP4SamplesTable::SetCurrentSample(int32_t trackID, int64_t number) {
  const Position found = FindSampleByNumber(trackID, number);
  // A failed search leaves the cursor where it was.
  if (found == samples_.end()) return E_FAIL;
  cursor_ = found;
  return S_OK;
}

HRESULT CMP4SamplesTable::GetDistanceToNextSample(uint64_t position, uint32_t* distance) const {
  for (auto it = cursor_; it != samples_.end(); ++it) {
    if (it->second->offset < position) continue;
    *distance = static_cast<uint32_t>(it->second->offset - position);
    return S_OK;
  }
  return E_OUTOFMEMORY;
}

MP4SampleRecord* CMP4SamplesTable::GetFirstRecord() const {
  return samples_.empty() ? nullptr : samples_.begin()->second;
}

MP4SampleRecord* CMP4SamplesTable::GetCurrentRecord() const {
  return cursor_ == samples_.end() ? nullptr : cursor_->second;
}

MP4SampleRecord* CMP4SamplesTable::GetNextRecord() {
  if (cursor_ == samples_.end()) {
    // Stepping back makes the last record current again although this call returns null; the next
    // call runs off the end once more.
    if (!samples_.empty()) cursor_ = std::prev(samples_.end());
    return nullptr;
  }
  do {
    ++cursor_;
  } while (cursor_ != samples_.end() && cursor_->second->skip);
  return cursor_ == samples_.end() ? nullptr : cursor_->second;
}

}  // namespace mp4demux
