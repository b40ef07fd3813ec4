#include "mp4demux/mp4_track_timing.h"

#include "mp4demux/boxes/mp4_four_cc.h"
#include "mp4demux/boxes/mp4_track_atom.h"
#include "mp4demux/mp4_debug_log.h"
#include "mp4demux/mp4_reference_time.h"
#include "mp4demux/mp4_sample_record.h"

namespace mp4demux {
namespace {

constexpr int64_t kEmptyEdit = -1;

// An edit's duration (movie units) in media units, rounded to the nearest
// (halves up), pinned to the range.
int64_t EditDurationInMediaUnits(uint64_t duration, uint32_t movieTimescale, uint32_t mediaTimescale) {
  const unsigned __int128 scaled =
      (static_cast<unsigned __int128>(duration) * mediaTimescale + movieTimescale / 2) / movieTimescale;
  return scaled > static_cast<unsigned __int128>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(scaled);
}

}  // namespace

MP4TrackTiming ReadTrackTiming(const CMP4TrackAtom& track, uint32_t movieTimescale, uint32_t mediaTimescale) {
  const CMP4EditAtom* edts = track.GetEdit();
  const CMP4EditListAtom* elst = edts ? edts->GetEditList() : nullptr;
  if (!elst || elst->GetEntries().empty()) return {};
  const bool wide = elst->GetVersion() != 0;
  MP4TrackTiming timing;
  double emptyUnits = 0;
  int withMedia = 0;
  uint64_t mediaDuration = 0;
  bool normalRate = true;
  for (const MP4EditListEntry& e : elst->GetEntries()) {
    const int64_t mediaTime = wide ? e.mediaTime64 : e.mediaTime32;
    const double duration = static_cast<double>(wide ? e.segmentDuration64 : e.segmentDuration32);
    if (mediaTime == kEmptyEdit) {
      // Empty edits after the media only leave the end of the movie empty.
      if (withMedia == 0) emptyUnits += duration;
      continue;
    }
    ++withMedia;
    timing.mediaTime = mediaTime;
    mediaDuration = wide ? e.segmentDuration64 : e.segmentDuration32;
    normalRate = normalRate && mediaTime >= 0 && e.mediaRateInteger == 1 && e.mediaRateFraction == 0;
  }
  if (withMedia == 1 && normalRate && (emptyUnits == 0 || movieTimescale != 0)) {
    timing.followsEdits = true;
    timing.delay = emptyUnits == 0 ? 0 : emptyUnits / movieTimescale;
    if (movieTimescale != 0) {
      const int64_t length = EditDurationInMediaUnits(mediaDuration, movieTimescale, mediaTimescale);
      timing.mediaEnd = timing.mediaTime > INT64_MAX - length ? INT64_MAX : timing.mediaTime + length;
    }
    return timing;
  }
  MP4DebugLog::Int("Edit list not followed (no single edit with media at the normal rate): track",
                   static_cast<int32_t>(track.GetTrackID()));
  MP4DebugLog::Flush();
  return {};
}

bool IsPastTheEdit(const MP4TrackTiming& timing, double presentedUnits) {
  return timing.followsEdits && timing.mediaEnd && presentedUnits >= static_cast<double>(*timing.mediaEnd);
}

void PlaceOnEdit(const MP4TrackTiming& timing, uint32_t timescale, double decodeUnits, double offsetUnits,
                 double durationUnits, MP4SampleRecord* record) {
  const auto mediaTime = static_cast<double>(timing.mediaTime);
  const int64_t delay = SecondsToNearestUnits(timing.delay);
  record->compositionOffset = (offsetUnits - mediaTime) / timescale + timing.delay;
  const double presented = decodeUnits + offsetUnits;
  record->presentation = AddUnits(MediaUnitsToUnits(presented - mediaTime, timescale), delay);
  if (presented >= mediaTime) return;
  if (presented + durationUnits <= mediaTime) {
    record->preroll = 1;
    return;
  }
  // A picture that straddles the start is the one shown there; decoders
  // would take it for preroll if it were stamped before it. Sound keeps
  // its own time: the part before the start is cut from it.
  if (record->handler == FourCC("vide")) {
    record->compositionOffset = timing.delay - record->decodeStart;
    record->presentation = delay;
  }
}

}  // namespace mp4demux
