#pragma once
// Times of the pictures of an elementary stream read without an index: the
// stream carries no time stamps, so each picture is placed by the picture
// period from its sequence header (or SPS, VOL, picture header) counting
// from 0. MPEG-1/2 pictures take their display slot from the temporal
// reference within their group of pictures, MPEG-4 Part 2 VOPs their
// display time from their own time fields and H.264 pictures (picture order
// count type 0) their slot from the order count since the last IDR, so B
// pictures come out in display order; the other codecs are counted in the
// order they are read.

#include <cstdint>
#include <memory>
#include <optional>

#include "outside/common/outside_media_types.h"
#include "outside/quellmar/picture_cutter.h"
#include "outside/quellmar/picture_period.h"
#include "spl/h264/h264_parameter_sets.h"

namespace quellmar {

class ElementaryClock {
 public:
  // vopTimeResolution: MPEG-4 Part 2, the VOL's ticks per second (0 when
  // unknown: the VOPs are counted).
  ElementaryClock(outside::VideoCodec codec, PicturePeriod period, uint32_t vopTimeResolution = 0)
      : codec_(codec), period_(period), vopResolution_(vopTimeResolution) {}

  // The start time of the next picture read.
  REFERENCE_TIME Next(const PictureUnit& unit);
  // The reading restarts (from the start of the file or a byte position).
  void Reset();
  // MPEG-1/2: the time of the last picture lost to a decoder (a damaged
  // coding type) whose slot the unit just timed made known. A decoder shows
  // the reference picture read before it there.
  std::optional<REFERENCE_TIME> LostTime() const { return lostTime_; }

 private:
  outside::VideoCodec codec_;
  PicturePeriod period_;
  int64_t pictures_ = 0;   // pictures read since the restart
  int64_t groupBase_ = 0;  // pictures read before the current group
  // The next picture opens a group whose lost opening pictures (counted
  // once the group's base is set) travelled in the unit before.
  bool groupPending_ = false;
  int64_t lostOpening_ = 0;
  std::optional<uint32_t> lostOpeningReference_;  // the latest of them
  std::optional<REFERENCE_TIME> lostTime_;
  // MPEG-4 Part 2: the whole seconds of the last two I/P VOPs read (a B VOP
  // counts from the earlier one), and the first VOP's time in ticks.
  std::optional<int64_t> VopTicks(const PictureUnit& unit);
  // One VOP header's time in ticks (the bytes after its start code).
  std::optional<int64_t> ReadVopTicks(const uint8_t* header, size_t size);
  uint32_t vopResolution_;
  int64_t anchorSeconds_ = 0, previousAnchorSeconds_ = 0;
  std::optional<int64_t> firstTicks_;
  // H.264: the parameter sets read so far, the order count's state and the
  // slot of the last IDR picture.
  std::optional<int64_t> H264Slot(const PictureUnit& unit);
  std::unique_ptr<SPL_H264::H264ParameterSets> sets_;
  int64_t previousMsb_ = 0, previousLsb_ = 0;
  int64_t idrSlot_ = 0, lastSlot_ = -1;
};

}  // namespace quellmar
