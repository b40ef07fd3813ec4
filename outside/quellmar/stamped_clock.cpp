#include "outside/quellmar/stamped_clock.h"

#include <cstdlib>

#include "spl/h264/h264_hdr_seq_par_set.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_layer.h"

namespace quellmar {
namespace {

// No decoder holds back more pictures than this.
constexpr size_t kKeptTimes = 64;

bool HasVopClock(outside::VideoCodec codec, uint32_t resolution) {
  return codec == outside::VideoCodec::Mpeg4 && resolution > 0 && resolution <= 0xFFFF;
}

}  // namespace

HeaderClock ReadHeaderClock(outside::VideoCodec codec, const std::vector<uint8_t>& headers) {
  HeaderClock out;
  for (size_t i = 0; i + 4 < headers.size(); ++i) {
    if (headers[i] != 0 || headers[i + 1] != 0 || headers[i + 2] != 1) continue;
    const uint8_t* unit = headers.data() + i;
    const uint32_t size = static_cast<uint32_t>(headers.size() - i);
    if (codec == outside::VideoCodec::H264 && (unit[3] & 0x1F) == 7) {
      SPL_H264::H264HdrSeqParSet sps;
      if (sps.ParseNal(unit + 3, size - 3)) out.period = sps.GetFrameDuration();
      break;
    }
    if (codec == outside::VideoCodec::Mpeg4 && unit[3] >= 0x20 && unit[3] <= 0x2F) {
      SPL_MPEG4::MPEG4HdrVidObjLayer vol;
      if (vol.Parse(unit, size)) {
        out.vopTimeResolution = vol.vop_time_increment_resolution;
        if (vol.fixed_vop_rate && vol.vop_time_increment_resolution && vol.fixed_vop_time_increment)
          out.period = REFERENCE_TIME{10'000'000} * vol.fixed_vop_time_increment / vol.vop_time_increment_resolution;
      }
      break;
    }
  }
  return out;
}

StampedClock::StampedClock(outside::VideoCodec codec, REFERENCE_TIME period, uint32_t vopTimeResolution)
    : places_(codec, 1, vopTimeResolution),
      placesAreTimes_(HasVopClock(codec, vopTimeResolution)),
      period_(period > 0 ? period : 0),
      periodKnown_(period > 0) {}

void StampedClock::Reset() {
  places_.Reset();
  times_.clear();
  lastStamp_.reset();
}

void StampedClock::Learn(int64_t place, REFERENCE_TIME stamped) {
  // The closest two stamps come per picture slot (drops only widen them).
  if (!placesAreTimes_ && !periodKnown_ && lastStamp_ && lastStamp_->first != place) {
    const uint64_t slots = static_cast<uint64_t>(std::llabs(place - lastStamp_->first));
    const uint64_t span = static_cast<uint64_t>(std::llabs(stamped - lastStamp_->second));
    const REFERENCE_TIME candidate = static_cast<REFERENCE_TIME>(span / slots);
    if (candidate > 0 && (period_ == 0 || candidate < period_)) period_ = candidate;
  }
  lastStamp_ = {place, stamped};
}

std::optional<REFERENCE_TIME> StampedClock::Next(const PictureUnit& unit, std::optional<REFERENCE_TIME> stamped) {
  // Every picture moves the stream's clock on, stamped or not.
  const int64_t place = places_.Next(unit);
  std::optional<REFERENCE_TIME> time = stamped;
  if (stamped) {
    Learn(place, *stamped);
  } else {
    const auto after = times_.lower_bound(place);
    const REFERENCE_TIME scale = placesAreTimes_ ? 1 : period_;
    if (after == times_.begin() || scale == 0) return std::nullopt;
    const auto before = std::prev(after);
    // In unsigned arithmetic: damaged headers may put the place anywhere.
    time = static_cast<REFERENCE_TIME>(static_cast<uint64_t>(before->second) +
                                       (static_cast<uint64_t>(place) - static_cast<uint64_t>(before->first)) *
                                           static_cast<uint64_t>(scale));
  }
  times_[place] = *time;
  while (times_.size() > kKeptTimes) times_.erase(times_.begin());
  return time;
}

}  // namespace quellmar
