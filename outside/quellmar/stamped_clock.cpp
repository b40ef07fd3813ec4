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
      if (sps.ParseNal(unit + 3, size - 3)) out.period = H264PicturePeriod(sps);
      break;
    }
    if (codec == outside::VideoCodec::Mpeg4 && unit[3] >= 0x20 && unit[3] <= 0x2F) {
      SPL_MPEG4::MPEG4HdrVidObjLayer vol;
      if (vol.Parse(unit, size)) {
        out.vopTimeResolution = vol.vop_time_increment_resolution;
        out.period = VopPicturePeriod(vol);
      }
      break;
    }
  }
  return out;
}

StampedClock::StampedClock(outside::VideoCodec codec, PicturePeriod period, uint32_t vopTimeResolution)
    : places_(codec, 1, vopTimeResolution),
      placesAreTimes_(HasVopClock(codec, vopTimeResolution)),
      period_(period),
      periodKnown_(period.Known()) {}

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
    const PicturePeriod candidate(static_cast<int64_t>(span), static_cast<int64_t>(slots));
    if (candidate.Known() && (!period_.Known() || candidate < period_)) period_ = candidate;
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
    if (after == times_.begin() || (!placesAreTimes_ && !period_.Known())) return std::nullopt;
    const auto before = std::prev(after);
    // In unsigned arithmetic: damaged headers may put the place anywhere.
    const auto distance = static_cast<int64_t>(static_cast<uint64_t>(place) - static_cast<uint64_t>(before->first));
    const REFERENCE_TIME moved = placesAreTimes_ ? distance : period_.Times(distance);
    time = static_cast<REFERENCE_TIME>(static_cast<uint64_t>(before->second) + static_cast<uint64_t>(moved));
  }
  times_[place] = *time;
  while (times_.size() > kKeptTimes) times_.erase(times_.begin());
  return time;
}

}  // namespace quellmar
