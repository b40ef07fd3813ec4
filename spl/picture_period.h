#pragma once
// A picture period as an exact ratio of 100 ns units. Most picture rates
// (24, 24000/1001, 30000/1001 Hz …) have no whole period in 100 ns; a count
// of pictures becomes a time with one rounding, so that late pictures keep
// the time of the stream's clock instead of drifting by the count times
// the cut-off part.

#include <cstdint>

namespace SPL_H263 {
class H263HdrPicture;
}
namespace SPL_H264 {
class H264HdrSeqParSet;
}
namespace SPL_MPEG4 {
class MPEG4HdrVidObjLayer;
}
namespace SPL_VC1 {
class VC1HdrSequenceLayer;
}

namespace SPL {

class PicturePeriod {
 public:
  // Unknown: every count is time 0.
  PicturePeriod() = default;
  // A whole number of 100 ns units (what a media type carries).
  PicturePeriod(int64_t units) : PicturePeriod(units, 1) {}
  // `units` 100 ns units per `pictures` pictures; unknown unless both > 0.
  PicturePeriod(int64_t units, int64_t pictures);
  // The period of a rate of `pictures` per `seconds` seconds.
  static PicturePeriod OfRate(int64_t pictures, int64_t seconds);

  bool Known() const { return units_ > 0; }
  // The period cut to whole units, as media types carry it.
  int64_t Whole() const { return units_ / pictures_; }
  // `count` periods rounded to the nearest unit; beyond the 64-bit range
  // (a damaged count) the time saturates.
  int64_t Times(int64_t count) const;
  // The period times `times` / `parts` (a picture lengthened by repeated
  // fields, a rate scaled by an extension); unknown beyond 64 bits.
  PicturePeriod Scaled(int64_t times, int64_t parts = 1) const;
  // The two periods one after the other; unknown beyond 64 bits.
  PicturePeriod operator+(const PicturePeriod& other) const;
  PicturePeriod& operator+=(const PicturePeriod& other) { return *this = *this + other; }
  // The exact ratio: Units() 100 ns units per Pictures() pictures, lowest
  // terms.
  int64_t Units() const { return units_; }
  int64_t Pictures() const { return pictures_; }
  // Periods ordered by length (exact, no rounding).
  bool operator<(const PicturePeriod& other) const;
  bool operator==(const PicturePeriod& other) const = default;

 private:
  int64_t units_ = 0;
  int64_t pictures_ = 1;
};

// The periods the headers give, exact.
// MPEG-1/2: frame_rate_code, for MPEG-2 scaled by the sequence extension's
// (frame_rate_extension_n + 1) / (frame_rate_extension_d + 1). Codes 9 to 13
// are unofficial rates some encoders write (FFmpeg with -strict unofficial):
// 15, 5, 10, 12 and 15 Hz, as FFmpeg decodes them; unknown for the others.
PicturePeriod MpegPicturePeriod(uint8_t frameRateCode, uint8_t extensionN = 0, uint8_t extensionD = 0);
// H.264: 2 * num_units_in_tick / time_scale seconds when the VUI gives the
// timing, else the SPS's stand-in period.
PicturePeriod H264PicturePeriod(const SPL_H264::H264HdrSeqParSet& sps);
// MPEG-4 Part 2: fixed_vop_time_increment / vop_time_increment_resolution
// seconds; unknown without a fixed VOP rate.
PicturePeriod VopPicturePeriod(const SPL_MPEG4::MPEG4HdrVidObjLayer& vol);
// H.263: the custom picture clock of a full extended PTYPE, else 30000/1001 Hz.
PicturePeriod H263PicturePeriod(const SPL_H263::H263HdrPicture& picture);
// VC-1: the sequence layer's frame rate (FRAMERATENR / FRAMERATEDR or
// FRAMERATEEXP), else its stand-in period.
PicturePeriod Vc1PicturePeriod(const SPL_VC1::VC1HdrSequenceLayer& layer);

}  // namespace SPL
