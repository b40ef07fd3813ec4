/*
 * Walks the list of stream cursors through a seek in passes that build on each other.
 * FindSeekPositions fills the seek result of each connected cursor, StartEarliest compares the
 * start offsets found there to choose the stream that restarts the reading, and SeekUpdateState
 * repeats that choice for the samples table and applies the results. The passes share nothing but
 * the seek results held in the cursors. Both choices compare with <=, so on equal offsets the
 * stream added last wins in each, and the two must stay alike.
 */
#include "mp4demux/seek/mp4_stream_info_collector.h"

#include <algorithm>
#include <exception>

#include "mp4demux/mp4_debug_log.h"
#include "mp4demux/mp4_samples_table.h"
#include "mp4demux/seek/mp4_stream_info.h"

namespace mp4demux {

void CStreamInfoCollector::Add(CStreamInfoBase* cursor) {
  if (cursor) cursors_.push_back(cursor);
}

CStreamInfoBase* CStreamInfoCollector::Find(int32_t trackID) const {
  for (CStreamInfoBase* c : cursors_)
    if (c->TrackID() == trackID) return c;
  return nullptr;
}

std::vector<MP4StreamCursor*> CStreamInfoCollector::Cursors() const {
  std::vector<MP4StreamCursor*> result;
  result.reserve(cursors_.size());
  for (CStreamInfoBase* c : cursors_) result.push_back(&c->Cursor());
  return result;
}

void CStreamInfoCollector::ResetAll() {
  for (CStreamInfoBase* c : cursors_) c->Reset();
}

HRESULT CStreamInfoCollector::FindSeekPositions(const CMP4SamplesTable& table, const CSeekPosition& position) {
  HRESULT result = S_OK;
  for (CStreamInfoBase* c : cursors_) {
    if (!c->IsConnected()) continue;
    const HRESULT hr = c->FindSeekPosition(table, position);
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  return result;
}

HRESULT CStreamInfoCollector::StartEarliest() {
  CStreamInfoBase* earliest = nullptr;
  for (CStreamInfoBase* c : cursors_) {
    if (!c->IsConnected()) continue;
    if (!earliest || c->SeekResult().startOffset <= earliest->SeekResult().startOffset) earliest = c;
  }
  return earliest ? earliest->StartReading() : S_FALSE;
}

void CStreamInfoCollector::SetRate(float rate) {
  for (CStreamInfoBase* c : cursors_) c->SetRate(rate);
}

// Reads the found result, not the applied state, so it has the new target as soon as
// FindSeekPositions has run.
std::optional<double> CStreamInfoCollector::VideoSeekTarget() const {
  for (const CStreamInfoBase* c : cursors_)
    if (c->IsConnected() && dynamic_cast<const CStreamInfoVideo*>(c)) return c->SeekResult().timeOrigin;
  return std::nullopt;
}

std::optional<int64_t> CStreamInfoCollector::VideoPictures() const {
  const CStreamInfoBase* first = nullptr;
  for (const CStreamInfoBase* c : cursors_) {
    if (!dynamic_cast<const CStreamInfoVideo*>(c)) continue;
    if (c->IsConnected()) return c->Pictures();
    // Remembered only as a fallback: a connected video stream further down the list still wins.
    if (!first) first = c;
  }
  if (first) return first->Pictures();
  return std::nullopt;
}

void CStreamInfoCollector::SeekUpdateState(CMP4SamplesTable& table) {
  try {
    bool first = true;
    uint64_t smallest = 0;
    for (CStreamInfoBase* c : cursors_) {
      if (!c->IsConnected()) continue;
      const MP4SeekResult& seek = c->SeekResult();
      if (first || seek.startOffset <= smallest) {
        first = false;
        smallest = seek.startOffset;
        // Runs again for each new smallest offset, and the last call stands: offsets 500, 300, 400
        // set the table twice and leave it on the second stream. A failure is only logged, and the
        // cursor still applies its seek.
        if (FAILED(table.SetCurrentSample(c->TrackID(), seek.startSample)))
          MP4DebugLog::Text("CStreamInfoCollector::SeekUpdateState - SetCurrSample -  EXEPTION!!! \n");
      }
      c->ApplySeek();
    }
  } catch (const std::exception&) {
    // An exception ends the walk, so the cursors after the one that threw keep their seek
    // unapplied.
    MP4DebugLog::Text("CStreamInfoCollector::SeekUpdateState EXEPTION!!! \n");
  }
}

}  // namespace mp4demux
