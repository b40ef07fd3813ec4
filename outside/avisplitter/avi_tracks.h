#pragma once
// The streams an AVI splitter delivers, one track per video or audio
// stream in the file's order, with what delivery and seeking need of each
// sample: its time, its key flag and, for video, its display number.
//
// A video sample's time is its display number times the frame period.
// Only MPEG-4 Part 2 and MPEG-1/2 samples say their coding types, so only
// they are given display numbers of their own, and the decoder gets each
// picture's own time. A packed MPEG-4 bitstream, and every other codec,
// keeps the order of its chunks: for other codecs that is the decoding
// order, and the decoder gives the times to its pictures in display order,
// as with any AVI splitter: each picture the time of the chunk that let it
// out, less the frames the decoder holds back (H.264 says how many).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "outside/avifile/avi_file.h"
#include "outside/avisplitter/avi_timeline.h"

namespace avisplitter {

struct AviTrack {
  size_t stream = 0;  // in the file
  bool video = false;
  std::vector<int64_t> starts;  // 100 ns, per sample in file order
  std::vector<uint8_t> keys;
  std::vector<uint32_t> display;          // video: display number per sample
  std::vector<uint8_t> reference;         // video: needed by samples after it (never left out)
  std::vector<size_t> decodeOfDisplay;    // video: the sample shown n-th
  // Video: where the picture a pass starting at each sample decodes first
  // is shown. Its display number, but a packed I-VOP is shown after the
  // B-VOP packed in front of it, which needs the pictures before it, and in
  // decoding order a picture is shown a slot later for each empty chunk
  // among the pictures the decoder holds back with it.
  std::vector<uint32_t> keyPictureShown;
  // Video: the times are the pictures' own, so a sample shown before the
  // start of a pass is preroll. False when they follow the decoding order.
  bool displayTimes = true;
  // Video: the places pictures are shown at (display numbers below it).
  // A packed reference the file ends on before its placeholder is shown at
  // the place of the B-VOP its decoder leaves out (decodeOfDisplay gives
  // the reference's chunk there).
  size_t frames = 0;
  // Video in decoding order: the pictures its decoder holds back before it
  // shows one (0 unless an H.264 sequence header says more).
  uint32_t reorderDepth = 0;
  // Video: the frame positions that show no picture (a dropped frame's
  // empty chunk), ascending, as the pictures are timed: where display
  // numbers are given, the empty chunk's; in decoding order, the empty
  // chunk's less the frames the pictures' times lag their chunks' (fewer
  // at the start, before that many pictures came).
  std::vector<int64_t> dropped;
  // Video: 1 for a chunk whose picture its decoder leaves out, though it
  // holds one (a B-VOP of an interlaced layer whose field distances leave
  // it no field from one of its references): its place shows nothing, as
  // a dropped frame's.
  std::vector<uint8_t> leftOut;
  // Video: B pictures shown before a pass's start are delivered all the
  // same, as preroll (MPEG-4 Part 2: its decoder learns the frame period
  // of field direct mode from every VOP since the layer header).
  bool keepsEarlierBPictures = false;
  // Video: a pass starts at the key chunk before the one its picture needs
  // (interlaced MPEG-4 Part 2 with B-VOPs: its decoder takes each layer's
  // field period from the layer's first B-VOP, whose past reference lies
  // before the layer's key chunk; left out, the period and the B-VOPs shown
  // would not be full play's).
  bool startsAKeyEarlier = false;
  int64_t period = 0;                     // one video frame or audio unit
  uint32_t scale = 0, rate = 0;           // video: the stream's frame rate
  uint32_t largest = 0;                   // bytes of the largest sample
  // Video: where frame position `frame` starts.
  int64_t FrameStart(size_t frame) const { return UnitsToTime(frame, scale, rate); }
  int64_t Duration() const {
    if (video) return FrameStart(frames);
    return starts.empty() ? 0 : starts.back() + period;
  }
};

// Where a pass of delivery starts: the first sample of each track, and the
// time that becomes time 0. A pass leaves out the B pictures shown before
// time 0 unless the track keeps them: nothing refers to them and nothing
// shows them (those right after the intra picture a pass starts at even
// refer to a picture the pass does not deliver).
struct AviPass {
  std::vector<size_t> first;
  int64_t origin = 0;
};

class AviTracks {
 public:
  // Builds the tracks of an opened file: reads the start of every video
  // sample for its coding type. False when the file has neither video nor
  // audio samples.
  bool Build(const avifile::AviFile& file);

  const std::vector<AviTrack>& Tracks() const { return tracks_; }
  // The first video track, or null.
  const AviTrack* Video() const;
  int64_t Duration() const;

  // The pass that shows picture `frame` first (display numbering): video
  // from the key picture it needs, audio from its time. Null past the end
  // or without video.
  std::optional<AviPass> PassForFrame(int64_t frame) const;
  // The pass that starts at `time`: the picture shown then, or without
  // video the audio from then. Null past the end.
  std::optional<AviPass> PassForTime(int64_t time) const;

 private:
  AviPass PassFrom(int64_t origin, const AviTrack* video, size_t videoStart) const;
  std::vector<AviTrack> tracks_;
};

}  // namespace avisplitter
