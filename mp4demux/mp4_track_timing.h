#pragma once
// Where a track's edit list puts its samples on the movie's time line.
//
// The edit list says which stretch of the track's media is shown and when:
// empty edits before the first edit with media delay the track, and that
// edit's media time is the point of the media shown first. Samples that
// end before it are there only to be decoded (a cutter keeps the pictures
// a cut picture refers to, an AAC encoder its priming frame).
//
// One edit with media at the normal rate, after any empty edits, is
// followed. An edit list that cuts the media into several pieces, or plays
// it at another rate, is not: the track is timed as a file without an
// edit list, its composition offsets shifted by whole frames so that its
// first picture comes near time 0, and the debug log says so.

#include <cstdint>

namespace mp4demux {

class CMP4TrackAtom;
struct MP4SampleRecord;

struct MP4TrackTiming {
  bool followsEdits = false;
  double delay = 0;        // seconds: the leading empty edits
  int64_t mediaTime = 0;   // media time-scale units shown at the delay
};

// `movieTimescale` is the movie header's, in which edit durations count.
MP4TrackTiming ReadTrackTiming(const CMP4TrackAtom& track, uint32_t movieTimescale);

// Puts a sample of a track that follows its edits on the movie's time line
// (the record's decode start already set): its composition offset from its
// decode time and 'ctts' offset (media units). A sample that ends before
// the edit's start becomes preroll; a picture that straddles it is shown
// from the start.
void PlaceOnEdit(const MP4TrackTiming& timing, uint32_t timescale, double decodeUnits, double offsetUnits,
                 double durationUnits, MP4SampleRecord* record);

}  // namespace mp4demux
