/*
 * Turns the rates and tick counts of video headers into exact picture periods. The header
 * functions go through OfRate or a constructor, which reduces the ratio to lowest terms. Scaled
 * and the sum multiply in 128 bits and return through Reduced, so nothing is rounded before Times
 * makes a time of a count. An unknown period is 0/1, which keeps the divisor positive.
 */
#include "spl/picture_period.h"

#include <iterator>
#include <limits>
#include <numeric>
#include <utility>

#include "spl/h263/h263_hdr_picture.h"
#include "spl/h264/h264_hdr_seq_par_set.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_layer.h"
#include "spl/vc1/vc1_hdr_sequence_layer.h"
#include "spl/ves/ves_seq_hdr.h"

namespace SPL {

PicturePeriod::PicturePeriod(int64_t units, int64_t pictures) {
  // Refused values leave the members at 0/1, so Times and Whole never divide by 0. Lowest terms
  // let the defaulted operator== compare ratios: 800000/2 is stored as 400000/1.
  if (units <= 0 || pictures <= 0) return;
  const int64_t common = std::gcd(units, pictures);
  units_ = units / common;
  pictures_ = pictures / common;
}

PicturePeriod PicturePeriod::OfRate(int64_t pictures, int64_t seconds) {
  constexpr int64_t kUnitsPerSecond = 10'000'000;
  // The bound on seconds keeps the product within 64 bits. 30000 pictures in 1001 seconds give
  // 10010000000/30000, stored as 1001000/3.
  if (pictures <= 0 || seconds <= 0 || seconds > std::numeric_limits<int64_t>::max() / kUnitsPerSecond) return {};
  return PicturePeriod(seconds * kUnitsPerSecond, pictures);
}

int64_t PicturePeriod::Times(int64_t count) const {
  // 128 bits hold any 64-bit count times any 64-bit period.
  const __int128 scaled = static_cast<__int128>(count) * units_;
  // Division truncates towards zero, so a negative sum is first lowered by pictures_ - 1 to round
  // down. With 1001000/3, count 1 gives 1001001 / 3 = 333667 and count -1 gives -1001001 / 3 =
  // -333667.
  const __int128 half = pictures_ / 2;
  // Rounded half up, also for negative counts.
  __int128 time = (scaled >= -half ? scaled + half : scaled + half - (pictures_ - 1)) / pictures_;
  constexpr __int128 kMax = std::numeric_limits<int64_t>::max();
  if (time > kMax) time = kMax;
  if (time < -kMax) time = -kMax;
  return static_cast<int64_t>(time);
}

namespace {

// units / pictures in lowest terms; unknown beyond 64 bits.
PicturePeriod Reduced(__int128 units, __int128 pictures) {
  if (units <= 0 || pictures <= 0) return {};
  __int128 a = units, b = pictures;
  while (b != 0) a = std::exchange(b, a % b);
  constexpr __int128 kMax = std::numeric_limits<int64_t>::max();
  // The range is checked after the reduction, so a product beyond 64 bits still counts when its
  // lowest terms fit.
  if (units / a > kMax || pictures / a > kMax) return {};
  return PicturePeriod(static_cast<int64_t>(units / a), static_cast<int64_t>(pictures / a));
}

}  // namespace

PicturePeriod PicturePeriod::Scaled(int64_t times, int64_t parts) const {
  if (!Known() || times <= 0 || parts <= 0) return {};
  return Reduced(static_cast<__int128>(units_) * times, static_cast<__int128>(pictures_) * parts);
}

PicturePeriod PicturePeriod::operator+(const PicturePeriod& other) const {
  if (!other.Known()) return *this;
  if (!Known()) return other;
  // Each product is below 2^126, so the sum fits a signed 128-bit value.
  return Reduced(static_cast<__int128>(units_) * other.pictures_ + static_cast<__int128>(other.units_) * pictures_,
                 static_cast<__int128>(pictures_) * other.pictures_);
}

bool PicturePeriod::operator<(const PicturePeriod& other) const {
  // Both picture counts are positive, so cross-multiplying keeps the order; an unknown period
  // sorts before each known one.
  return static_cast<__int128>(units_) * other.pictures_ < static_cast<__int128>(other.units_) * pictures_;
}

PicturePeriod MpegPicturePeriod(uint8_t frameRateCode, uint8_t extensionN, uint8_t extensionD) {
  // FFmpeg's rates of the unofficial codes 9 to 13.
  constexpr uint32_t kUnofficialRates[] = {15, 5, 10, 12, 15};
  constexpr uint8_t kFirstUnofficial = 9;
  const SPL_VES::FrameRate rate =
      frameRateCode >= kFirstUnofficial && frameRateCode < kFirstUnofficial + std::size(kUnofficialRates)
          ? SPL_VES::FrameRate{kUnofficialRates[frameRateCode - kFirstUnofficial], 1}
          : SPL_VES::FrameRateOf(frameRateCode);
  return PicturePeriod::OfRate(int64_t{rate.numerator} * (extensionN + 1), int64_t{rate.denominator} * (extensionD + 1));
}

PicturePeriod H264PicturePeriod(const SPL_H264::H264HdrSeqParSet& sps) {
  const SPL_H264::H264VuiParameters& vui = sps.vui;
  // Zero in either timing field means no usable rate. Otherwise a frame lasts two ticks:
  // num_units_in_tick 1001 and time_scale 60000 give 20020000000/60000, which is 1001000/3.
  if (sps.IsValid() && sps.vui_parameters_present_flag && vui.timing_info_present_flag && vui.num_units_in_tick &&
      vui.time_scale)
    return PicturePeriod(int64_t{20'000'000} * vui.num_units_in_tick, vui.time_scale);
  return PicturePeriod(sps.GetFrameDuration());
}

PicturePeriod VopPicturePeriod(const SPL_MPEG4::MPEG4HdrVidObjLayer& vol) {
  if (!vol.fixed_vop_rate) return {};
  return PicturePeriod(int64_t{10'000'000} * vol.fixed_vop_time_increment, vol.vop_time_increment_resolution);
}

PicturePeriod H263PicturePeriod(const SPL_H263::H263HdrPicture& picture) {
  // The custom clock runs at 1800000 Hz divided by clock_divisor and by 1000 +
  // clock_conversion_code: divisor 60 and code 1 give 1001000/3, the same as the default rate.
  if (picture.IsValid() && picture.source_format == SPL_H263::Format_Extended && picture.ufep == 1 &&
      picture.custom_pcf && picture.clock_divisor != 0)
    return PicturePeriod(int64_t{10'000'000} * (1000 + picture.clock_conversion_code) * picture.clock_divisor,
                         1'800'000);
  return PicturePeriod::OfRate(30'000, 1001);
}

PicturePeriod Vc1PicturePeriod(const SPL_VC1::VC1HdrSequenceLayer& layer) {
  const SPL_VC1::VC1HdrSequenceLayer::FrameRate rate = layer.GetFrameRate();
  return rate.frames > 0 ? PicturePeriod::OfRate(rate.frames, rate.seconds) : PicturePeriod(layer.GetFrameDuration());
}

}  // namespace SPL
