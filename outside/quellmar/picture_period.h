#pragma once
// A picture period as an exact ratio of 100 ns units. Most picture rates
// (24, 24000/1001, 30000/1001 Hz …) have no whole period in 100 ns; a count
// of pictures becomes a time with one rounding, so that late pictures keep
// the time of the stream's clock instead of drifting by the count times
// the cut-off part.

#include <cstddef>
#include <cstdint>

#include "platform/com/reference_time.h"

namespace SPL_H263 {
class H263HdrPicture;
}
namespace SPL_H264 {
class H264HdrSeqParSet;
}
namespace SPL_MPEG4 {
class MPEG4HdrVidObjLayer;
}

namespace quellmar {

class PicturePeriod {
 public:
  // Unknown: every count is time 0.
  PicturePeriod() = default;
  // A whole number of 100 ns units (what a media type carries).
  PicturePeriod(REFERENCE_TIME units) : PicturePeriod(units, 1) {}
  // `units` 100 ns units per `pictures` pictures; unknown unless both > 0.
  PicturePeriod(int64_t units, int64_t pictures);
  // The period of a rate of `pictures` per `seconds` seconds.
  static PicturePeriod OfRate(int64_t pictures, int64_t seconds);

  bool Known() const { return units_ > 0; }
  // The period cut to whole units, as media types carry it.
  REFERENCE_TIME Whole() const { return units_ / pictures_; }
  // `count` periods rounded to the nearest unit; beyond the 64-bit range
  // (a damaged count) the time saturates.
  REFERENCE_TIME Times(int64_t count) const;
  // A time counted in whole periods of `whole` units moved onto the exact
  // period, rounded once.
  REFERENCE_TIME FromWholePeriods(REFERENCE_TIME time, REFERENCE_TIME whole) const;
  // Periods ordered by length (exact, no rounding).
  bool operator<(const PicturePeriod& other) const;

 private:
  int64_t units_ = 0;
  int64_t pictures_ = 1;
};

// The periods the headers give, exact.
// MPEG-1/2: frame_rate_code, for MPEG-2 scaled by the sequence extension's
// (frame_rate_extension_n + 1) / (frame_rate_extension_d + 1); unknown for
// the reserved codes.
PicturePeriod MpegPicturePeriod(uint8_t frameRateCode, uint8_t extensionN = 0, uint8_t extensionD = 0);
// H.264: 2 * num_units_in_tick / time_scale seconds when the VUI gives the
// timing, else the SPS's stand-in period.
PicturePeriod H264PicturePeriod(const SPL_H264::H264HdrSeqParSet& sps);
// MPEG-4 Part 2: fixed_vop_time_increment / vop_time_increment_resolution
// seconds; unknown without a fixed VOP rate.
PicturePeriod VopPicturePeriod(const SPL_MPEG4::MPEG4HdrVidObjLayer& vol);
// H.263: the custom picture clock of a full extended PTYPE, else 30000/1001 Hz.
PicturePeriod H263PicturePeriod(const SPL_H263::H263HdrPicture& picture);

}  // namespace quellmar
