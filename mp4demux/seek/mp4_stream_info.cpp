#include "mp4demux/seek/mp4_stream_info.h"

#include <cstdint>
#include <exception>
#include <iterator>

#include "mp4demux/mp4_debug_log.h"
#include "mp4demux/mp4_frame_kind.h"
#include "mp4demux/mp4_reference_time.h"
#include "mp4demux/mp4_samples_table.h"
#include "mp4demux/seek/mp4_frame_to_sample.h"
#include "mp4demux/seek/mp4_pull_restart.h"

namespace mp4demux {
namespace {

constexpr double kUnitsPerSecond = 10'000'000.0;
// No stream shows a picture further than this many samples before its own.
constexpr int kReorderReach = 64;
// The stamp of a picture shown before the target at its time: before it by
// more than decoders take for one instant (Halcyd: 100 units), by far less
// than any picture period.
constexpr REFERENCE_TIME kJustBefore = -10'000;

double PresentationTime(const MP4SampleRecord& r) { return static_cast<double>(r.presentation) / kUnitsPerSecond; }

double ToSeconds(REFERENCE_TIME units) { return static_cast<double>(units) / kUnitsPerSecond; }

// The stop sample of a seek: the sample presented at the stop time, or
// none when the stop lies past every sample shown (so an earlier seek's
// stop does not linger; a picture past the edit's end may be stored ahead
// of pictures shown before it).
int32_t StopSampleFor(const CMP4SamplesTable& table, int32_t trackID, const CSeekPosition& position) {
  if (position.mode != MP4SeekMode::MediaTime || position.stopTime == INT64_MAX) return 0;
  const auto q = table.FindSampleByTime(trackID, ToSeconds(position.stopTime));
  return q == table.End() || q->second->pastEnd ? 0 : q->second->number;
}

// A seek to the start of the movie, where every play from stopped begins:
// each stream plays from its first sample at its own times, as without a
// seek, so a delayed track keeps its delay and a primed one its priming.
bool FromTheStart(const CSeekPosition& position) {
  return position.mode == MP4SeekMode::MediaTime && position.startTime <= 0;
}

MP4SeekResult StartOfTrack(const CMP4SamplesTable& table, int32_t trackID, const CSeekPosition& position) {
  MP4SeekResult result;
  for (const auto& [offset, r] : table.GetSamples()) {
    if (r->trackID != trackID) continue;
    result.startOffset = offset;
    result.startSample = r->number;
    break;
  }
  result.stopSample = StopSampleFor(table, trackID, position);
  result.timeOrigin = ToSeconds(position.startTime);
  return result;
}

// The track's own sync sample stored before `key` (not a packed
// reference's placeholder, which decodes nothing); `key` itself when there
// is none.
CMP4SamplesTable::Position PreviousKey(const CMP4SamplesTable& table, CMP4SamplesTable::Position key,
                                       int32_t trackID) {
  for (auto it = key; it != table.GetSamples().begin();) {
    --it;
    const MP4SampleRecord& p = *it->second;
    if (p.trackID == trackID && p.syncOffset == p.offset && !p.placeholderKey) return it;
  }
  return key;
}

// Whether `target` is a B-VOP packed behind the sync sample `key` (the key
// itself, or a B sample stored right after it): shown before the key's
// reference, it refers to the group before.
bool LeadsPackedKey(const CMP4SamplesTable& table, CMP4SamplesTable::Position key,
                    CMP4SamplesTable::Position target, int32_t trackID) {
  if (!key->second->packedB) return false;
  if (key == target) return true;
  for (auto it = std::next(key); it != table.End(); ++it) {
    const MP4SampleRecord& p = *it->second;
    if (p.trackID != trackID) continue;
    if (p.frameKind != FrameKind_B) return false;
    if (it == target) return true;
  }
  return false;
}

}  // namespace

CStreamInfoBase::CStreamInfoBase(const MP4OutputTrack& track, IMP4SampleOutput* output)
    : frameDuration_(track.frameDuration), pictures_(track.pictures) {
  cursor_.trackID = track.trackID;
  cursor_.output = output;
  cursor_.tag = track.tag;
  cursor_.nalLengthSize = track.nalLengthSize;
  cursor_.startOffset = track.firstSampleOffset;
  seek_.startOffset = track.firstSampleOffset;
}

void CStreamInfoBase::Reset() {
  cursor_.sampleCounter = 1;
  cursor_.stopSample = 0;
  cursor_.startOffset = 0;
  cursor_.timeOrigin = 0;
  cursor_.preroll.clear();
}

void CStreamInfoBase::ApplySeek() {
  Reset();
  cursor_.sampleCounter = seek_.startSample;
  cursor_.stopSample = seek_.stopSample;
  cursor_.startOffset = seek_.startOffset;
  cursor_.timeOrigin = seek_.timeOrigin;
  cursor_.preroll = seek_.preroll;
}

HRESULT CStreamInfoBase::StartReading() {
  if (!input_) return E_FAIL;
  const uint64_t offset = seek_.startOffset;
  // Offsets past what the reader's unit can hold cannot be asked for.
  if (offset > static_cast<uint64_t>(INT64_MAX / 10'000'000)) return E_INVALIDARG;
  return input_->SetStartPosition(static_cast<REFERENCE_TIME>(offset) * 10'000'000, TRUE);
}

void CStreamInfoBase::SetRate(float rate) { cursor_.rate = rate; }

bool CStreamInfoBase::IsConnected() const { return cursor_.output && cursor_.output->IsConnected(); }

HRESULT CStreamInfoVideo::FindSeekPosition(const CMP4SamplesTable& table, const CSeekPosition& position) {
  try {
    const int32_t track = cursor_.trackID;
    if (FromTheStart(position)) {
      seek_ = StartOfTrack(table, track, position);
      return S_OK;
    }
    auto target = table.End();
    if (position.mode == MP4SeekMode::Frame) {
      int64_t index = 0;
      if (FAILED(FrameToSample(table, track, position.startFrame, &index))) return E_FAIL;
      target = table.FindSampleByNumber(track, index + 1);
    } else {
      target = table.FindSampleByTime(track, ToSeconds(position.startTime));
    }
    if (target == table.End()) return S_OK;
    const MP4SampleRecord& r = *target->second;

    // The key sample: the sync sample the target depends on, found by
    // walking back in file order. When it is not indexed the target
    // itself is where decoding has to start.
    const uint64_t keyOffset = r.syncOffset ? r.syncOffset : r.offset;
    auto key = target;
    while (key->second->offset != keyOffset && key != table.GetSamples().begin()) --key;
    if (key->second->offset != keyOffset) key = target;
    // A packed reference's placeholder decodes nothing: its reference is in
    // the sync sample before it.
    if (key->second->placeholderKey) key = PreviousKey(table, key, track);
    // A picture shown before its key sample (a leading picture of an open
    // group) refers to the group before it too: decoding starts at that
    // group's key sample.
    if (r.shownPlace < key->second->shownPlace || LeadsPackedKey(table, key, target, track))
      key = PreviousKey(table, key, track);
    // The field period of the key's layer comes from its first B-VOP, whose
    // past reference the group before holds.
    if (r.fieldPeriodBeforeKey) key = PreviousKey(table, key, track);
    // Nor from one where a decoder would take another period than full
    // play's.
    while (key->second->fieldPeriodDiffers) {
      const auto before = PreviousKey(table, key, track);
      if (before == key) break;
      key = before;
    }

    MP4SeekResult result;
    result.stopSample = StopSampleFor(table, track, position);
    result.startOffset = key->second->offset;
    result.startSample = key->second->number;
    result.timeOrigin = PresentationTime(r);
    // The preroll stamps exactly the samples the delivery will send before
    // the target: this track's, not stepped over by the index walk.
    for (auto it = key; it != target; ++it) {
      const MP4SampleRecord& p = *it->second;
      if (p.trackID != track || p.skip) continue;
      // One shown at the target's own time but before it (a sample of no
      // duration, times rounded to one) is stamped just before it, so it
      // is neither shown instead nor taken for the target's instant.
      REFERENCE_TIME time = SubtractUnits(p.presentation, r.presentation);
      if (time >= kJustBefore && p.shownPlace < r.shownPlace) time = kJustBefore;
      result.preroll.push_back({time, p.offset});
    }
    // So is one stored after the target and shown before it at its time.
    int reach = kReorderReach;
    for (auto it = std::next(target); it != table.End() && reach > 0; ++it) {
      const MP4SampleRecord& p = *it->second;
      if (p.trackID != track || p.skip) continue;
      if (p.syncOffset == p.offset) break;
      --reach;
      if (p.shownPlace < r.shownPlace && SubtractUnits(p.presentation, r.presentation) >= kJustBefore)
        result.preroll.push_back({kJustBefore, p.offset});
    }
    seek_ = std::move(result);
  } catch (const std::exception&) {
    MP4DebugLog::Text("CStreamInfoVideo::FindSeekPosition EXEPTION!!! \n");
  }
  return S_OK;
}

HRESULT CStreamInfoAudio::FindSeekPosition(const CMP4SamplesTable& table, const CSeekPosition& position) {
  try {
    const int32_t track = cursor_.trackID;
    if (FromTheStart(position)) {
      seek_ = StartOfTrack(table, track, position);
      return S_OK;
    }
    const auto target = position.mode == MP4SeekMode::Frame
                            ? table.FindSampleByNumber(track, position.startFrame + 1)
                            : table.FindSampleByTime(track, ToSeconds(position.startTime));
    if (target == table.End()) return S_OK;
    const MP4SampleRecord& r = *target->second;
    MP4SeekResult result;
    result.stopSample = StopSampleFor(table, track, position);
    result.startOffset = r.offset;
    result.startSample = r.number;
    result.timeOrigin = PresentationTime(r);
    seek_ = std::move(result);
  } catch (const std::exception&) {
    MP4DebugLog::Text("CStreamInfoAudio::FindSeekPosition EXEPTION!!! \n");
  }
  return S_OK;
}

}  // namespace mp4demux
