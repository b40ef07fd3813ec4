#pragma once
// The media type of a track's output pin, built field by field from the
// track's first sample description and the sample index, and the values
// the parse writes into the parameter record.

#include "mp4demux/mp4_output_track.h"
#include "platform/com/hresult.h"

namespace mp4demux {

class CMP4MovieAtom;
class CMP4TrackAtom;
class CMP4SamplesTable;
struct tagMP4DemuxerParams;

// The first bytes of the track's first sample, for sound formats whose
// media type depends on the stream itself (the MPEG audio layer).
struct MP4FirstSampleBytes {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};

struct MP4MediaTypeContext {
  CMP4MovieAtom* movie = nullptr;
  CMP4SamplesTable* samples = nullptr;
  tagMP4DemuxerParams* params = nullptr;  // may be null
  int32_t videoPins = 0;                  // pins of the kind made so far
  int32_t audioPins = 0;
  double frameDuration = 20'000'000.0;  // the filter's, in 100 ns
};

// S_OK with *accepted false for a track that gets no pin; E_OUTOFMEMORY
// when the format block cannot be allocated.
HRESULT BuildVideoOutput(const CMP4TrackAtom& track, MP4MediaTypeContext& context, MP4OutputTrack* out,
                         bool* accepted);
HRESULT BuildAudioOutput(const CMP4TrackAtom& track, const MP4FirstSampleBytes& first,
                         MP4MediaTypeContext& context, MP4OutputTrack* out, bool* accepted);

}  // namespace mp4demux
