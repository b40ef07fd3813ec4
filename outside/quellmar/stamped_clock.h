#pragma once
// Times of the pictures of a multiplex read without an index. A picture
// whose PES packet carries a time stamp takes that time; one without takes
// the time of the picture read before it that comes last before it in
// display order, plus their distance on the stream's own clock (temporal
// reference, order count, VOP time): the time a decoder extrapolates for a
// picture without a stamp. Before the first stamp nothing is timed.
//
// FFmpeg's decoders hold pictures back to put them in display order, and
// show one without a stamp at the decoding stamp of the packet that lets
// it out (where that packet has one): across a gap in the stamps (frames
// the source dropped) that is the picture's time, where counting periods
// is not. So the pictures are held in reading order until each unstamped
// one is let out, and handed on with their times (H.264, MPEG-4 Part 2).
// FFmpeg's demultiplexer fills in an MPEG-4 Part 2 packet's missing
// stamps: a reference VOP's decoding stamp from the presentation stamp of
// the reference before it, or else the running decoding stamp (the last
// one plus the packet's duration); a B-VOP's presentation stamp from the
// running one, unless the layer's rate gives packets no duration.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "outside/quellmar/elementary_clock.h"

namespace quellmar {

// What a video stream's own headers (sequence header, SPS, VOL) say of its
// clock: the picture period (unknown when they do not say) and an MPEG-4
// Part 2 layer's VOP ticks per second (0 for other codings).
struct HeaderClock {
  PicturePeriod period;
  uint32_t vopTimeResolution = 0;
  // Pictures the stream's decoder holds back at least (H.264: the SPS's
  // reorder count; MPEG-4 Part 2: one where the layer is not low-delay).
  size_t held = 0;
  // MPEG-4 Part 2: the duration FFmpeg's demultiplexer gives a packet (0
  // for none).
  REFERENCE_TIME packetDuration = 0;
};
HeaderClock ReadHeaderClock(outside::VideoCodec codec, const std::vector<uint8_t>& headers);

class StampedClock {
 public:
  // period: the picture period from the stream's headers, unknown (then
  // learnt from the stamps) when they do not say.
  // held: pictures the decoder holds back at least (more as the stream's
  // reordering shows).
  // packetDuration: an MPEG-4 Part 2 packet's duration as FFmpeg fills in
  // stamps with it.
  StampedClock(outside::VideoCodec codec, PicturePeriod period, uint32_t vopTimeResolution = 0, size_t held = 0,
               REFERENCE_TIME packetDuration = 0);

  // The start time of the next picture read; `stamped`: its PES time.
  std::optional<REFERENCE_TIME> Next(const PictureUnit& unit, std::optional<REFERENCE_TIME> stamped);

  struct Timed {
    PictureUnit unit;
    std::optional<REFERENCE_TIME> time;
  };
  // The next picture read, with its PES time and the PES decoding time
  // (the PES time where the packet has no other); kept until its time is
  // settled.
  void Push(PictureUnit&& unit, std::optional<REFERENCE_TIME> stamped, std::optional<REFERENCE_TIME> decoded);
  // The oldest picture read whose time is settled, if any.
  std::optional<Timed> Pop();
  // The end of the stream: the pictures still held are drained without a
  // packet, each timed on from the picture shown before it.
  void Finish();
  // A picture no decoder shows (a cut's leading B picture) is not timed,
  // but its slot is the stream's: the pictures after it count from it.
  void Pass(const PictureUnit& unit) { places_.Next(unit); }
  // The reading restarts (from the start of the file or a byte position).
  void Reset();

 private:
  void Learn(int64_t place, REFERENCE_TIME stamped);
  // The time counted from the picture shown last before place.
  std::optional<REFERENCE_TIME> Counted(int64_t place) const;
  std::optional<REFERENCE_TIME> Place(const PictureUnit& unit, std::optional<REFERENCE_TIME> stamped, int64_t* place);
  // The decoder takes the picture at place; `decoded`: its packet's
  // decoding time. Lets out the picture it releases.
  void Decode(int64_t place, std::optional<REFERENCE_TIME> decoded);
  void Release(int64_t place, std::optional<REFERENCE_TIME> decoded);
  // An MPEG-4 Part 2 packet's decoding stamp as FFmpeg fills it in.
  std::optional<REFERENCE_TIME> FilledDecodingTime(const PictureUnit& unit, std::optional<REFERENCE_TIME> stamped,
                                                   std::optional<REFERENCE_TIME> decoded);

  // Display places: in 100 ns for MPEG-4 Part 2 with a VOP clock, else
  // picture slots, `period_` apart.
  ElementaryClock places_;
  bool placesAreTimes_;
  PicturePeriod period_;
  const bool periodKnown_;
  // A picture's time and the stamp it was counted from (its own, if
  // stamped): counting on from a stamp, not from the counted times
  // between, rounds once.
  struct PlacedTime {
    REFERENCE_TIME time;
    int64_t anchorPlace;
    REFERENCE_TIME anchorTime;
  };
  // Whether time lies after that of the picture shown before place.
  bool NotBefore(int64_t place, REFERENCE_TIME time) const;
  // Keeps a picture's time; `counted` from the picture shown before it.
  void Remember(int64_t place, REFERENCE_TIME time, bool counted);
  // The recent pictures' times by display place.
  std::map<int64_t, PlacedTime> times_;
  std::optional<std::pair<int64_t, REFERENCE_TIME>> lastStamp_;

  struct Held {
    Timed picture;
    int64_t place;
    bool settled;
  };
  const bool releases_;
  std::deque<Held> queue_;      // reading order
  std::vector<int64_t> inDecoder_;  // places the decoder holds
  std::deque<int64_t> recent_;  // recent places in reading order
  size_t held_;
  // MPEG-4 Part 2 stamps filled in: the last reference VOP's presentation
  // stamp and the running decoding stamp.
  const bool fills_;
  std::optional<REFERENCE_TIME> referenceStamp_;
  std::optional<REFERENCE_TIME> runningDecode_;
  const REFERENCE_TIME packetDuration_;
};

}  // namespace quellmar
