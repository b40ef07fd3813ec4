#pragma once
// Times of the pictures of an elementary stream read without an index: the
// stream carries no time stamps, so each picture is placed by the picture
// period from its sequence header (or SPS, VOL, picture header) counting
// from 0. MPEG-1/2 pictures take their display slot from the temporal
// reference within their group of pictures and MPEG-4 Part 2 VOPs their
// display time from their own time fields, so B pictures come out in
// display order; the other codecs are counted in the order they are read.

#include <cstdint>
#include <optional>

#include "outside/common/outside_media_types.h"
#include "outside/quellmar/picture_splitter.h"

namespace quellmar {

class ElementaryClock {
 public:
  // vopTimeResolution: MPEG-4 Part 2, the VOL's ticks per second (0 when
  // unknown: the VOPs are counted).
  ElementaryClock(outside::VideoCodec codec, REFERENCE_TIME period, uint32_t vopTimeResolution = 0)
      : codec_(codec), period_(period), vopResolution_(vopTimeResolution) {}

  // The start time of the next picture read.
  REFERENCE_TIME Next(const PictureUnit& unit);
  // The reading restarts (from the start of the file or a byte position).
  void Reset();

 private:
  outside::VideoCodec codec_;
  REFERENCE_TIME period_;
  int64_t pictures_ = 0;   // pictures read since the restart
  int64_t groupBase_ = 0;  // pictures read before the current group
  // MPEG-4 Part 2: the whole seconds of the last two I/P VOPs read (a B VOP
  // counts from the earlier one), and the first VOP's time in ticks.
  std::optional<int64_t> VopTicks(const PictureUnit& unit);
  uint32_t vopResolution_;
  int64_t anchorSeconds_ = 0, previousAnchorSeconds_ = 0;
  std::optional<int64_t> firstTicks_;
};

}  // namespace quellmar
