#pragma once
// Times of the pictures of a multiplex read without an index. A picture
// whose PES packet carries a time stamp takes that time; one without takes
// the time of the picture read before it that comes last before it in
// display order, plus their distance on the stream's own clock (temporal
// reference, order count, VOP time): the time a decoder extrapolates for a
// picture without a stamp. Before the first stamp nothing is timed.

#include <cstdint>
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
};
HeaderClock ReadHeaderClock(outside::VideoCodec codec, const std::vector<uint8_t>& headers);

class StampedClock {
 public:
  // period: the picture period from the stream's headers, unknown (then
  // learnt from the stamps) when they do not say.
  StampedClock(outside::VideoCodec codec, PicturePeriod period, uint32_t vopTimeResolution = 0);

  // The start time of the next picture read; `stamped`: its PES time.
  std::optional<REFERENCE_TIME> Next(const PictureUnit& unit, std::optional<REFERENCE_TIME> stamped);
  // A picture no decoder shows (a cut's leading B picture) is not timed,
  // but its slot is the stream's: the pictures after it count from it.
  void Pass(const PictureUnit& unit) { places_.Next(unit); }
  // The reading restarts (from the start of the file or a byte position).
  void Reset();

 private:
  void Learn(int64_t place, REFERENCE_TIME stamped);

  // Display places: in 100 ns for MPEG-4 Part 2 with a VOP clock, else
  // picture slots, `period_` apart.
  ElementaryClock places_;
  bool placesAreTimes_;
  PicturePeriod period_;
  const bool periodKnown_;
  // The recent pictures' times by display place.
  std::map<int64_t, REFERENCE_TIME> times_;
  std::optional<std::pair<int64_t, REFERENCE_TIME>> lastStamp_;
};

}  // namespace quellmar
