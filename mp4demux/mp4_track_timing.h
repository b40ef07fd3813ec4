#pragma once
// Where a track's edit list puts its samples on the movie's time line.
//
// The edit list says which stretch of the track's media is shown and when:
// empty edits before the first edit with media delay the track, and that
// edit's media time is the point of the media shown first. Samples that
// end before it are there only to be decoded (a cutter keeps the pictures
// a cut picture refers to, an AAC encoder its priming frame). That edit's
// duration ends it: pictures presented at or after its end are decoded
// (a picture shown before it may refer to them) and never shown, as
// FFmpeg drops them.
//
// One edit with media at the normal rate, after any empty edits, is
// followed. An edit list that cuts the media into several pieces, or plays
// it at another rate, is not: the track is timed as a file without an
// edit list, its composition offsets shifted by whole frames so that its
// first picture comes near time 0, and the debug log says so.

#include <cstdint>
#include <optional>

namespace mp4demux {

class CMP4TrackAtom;
struct MP4SampleRecord;

struct MP4TrackTiming {
  bool followsEdits = false;
  double delay = 0;        // seconds: the leading empty edits
  int64_t mediaTime = 0;   // media time-scale units shown at the delay
  // Media time-scale units: the end of the edit's media (its media time
  // plus its duration, rounded to the nearest unit); none without a movie
  // time scale.
  std::optional<int64_t> mediaEnd;
};

// `movieTimescale` is the movie header's, in which edit durations count;
// `mediaTimescale` the track's.
MP4TrackTiming ReadTrackTiming(const CMP4TrackAtom& track, uint32_t movieTimescale, uint32_t mediaTimescale);

// Whether a sample presented at `presentedUnits` (decoding time plus
// composition offset, media units, as the file gives them) lies at or
// after the end of the edit its track follows.
bool IsPastTheEdit(const MP4TrackTiming& timing, double presentedUnits);

// Puts a sample of a track that follows its edits on the movie's time line
// (the record's decode start already set): its composition offset from its
// decode time and 'ctts' offset (media units). A sample that ends before
// the edit's start becomes preroll; a picture that straddles it is shown
// from the start.
void PlaceOnEdit(const MP4TrackTiming& timing, uint32_t timescale, double decodeUnits, double offsetUnits,
                 double durationUnits, MP4SampleRecord* record);

}  // namespace mp4demux
