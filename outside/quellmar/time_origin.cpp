#include "outside/quellmar/time_origin.h"

#include "outside/quellmar/stamped_clock.h"

namespace quellmar {
namespace {

// A damaged stream may never time a picture: the search is bounded as a
// decoder's wait for a reference is.
constexpr size_t kMaxPictures = 64;
constexpr int64_t kPtsWrap = int64_t{1} << 33;

}  // namespace

bool TimeOrigin::Push(const PictureUnit& unit) {
  if (settled_) return true;
  ++pictures_;
  if (pictures_ == 1 && unit.pts) {
    ticks_ = unit.pts;
    settled_ = true;
    return true;
  }
  if (codec_ == outside::VideoCodec::Mpeg1 || codec_ == outside::VideoCodec::Mpeg2) PushInterpolated(unit);
  else PushPlaced(unit);
  if (pictures_ >= kMaxPictures) settled_ = true;
  return settled_;
}

void TimeOrigin::PushInterpolated(const PictureUnit& unit) {
  // Until a sequence header gives the picture rate nothing can be timed;
  // a decoder shows nothing before it either.
  if (!interpolated_) interpolated_ = InterpolatedTimes::ForHeaders(unit.bytes);
  if (!interpolated_) return;
  interpolated_->Push(PictureUnit(unit));
  while (std::optional<InterpolatedTimes::Picture> picture = interpolated_->Pop()) {
    if (!picture->time) continue;
    ticks_ = picture->time;
    settled_ = true;
    return;
  }
}

void TimeOrigin::PushPlaced(const PictureUnit& unit) {
  if (!places_) {
    const HeaderClock clock = ReadHeaderClock(codec_, unit.bytes);
    placesAreTimes_ = codec_ == outside::VideoCodec::Mpeg4 && clock.vopTimeResolution > 0 &&
                      clock.vopTimeResolution <= 0xFFFF;
    if (!placesAreTimes_ && !clock.period.Known()) return;
    period_ = clock.period;
    places_ = std::make_unique<ElementaryClock>(codec_, 1, clock.vopTimeResolution);
  }
  // Every picture moves the stream's clock on, unshown ones too.
  const int64_t place = places_->Next(unit);
  if (unit.unshown) return;
  if (!firstPlace_) firstPlace_ = place;
  if (!unit.pts) return;
  const auto distance = static_cast<int64_t>(static_cast<uint64_t>(place) - static_cast<uint64_t>(*firstPlace_));
  const REFERENCE_TIME before = placesAreTimes_ ? distance : period_.Times(distance);
  const int64_t ticks = before >= 0 ? (before * 9 + 500) / 1000 : -((-before * 9 + 500) / 1000);
  ticks_ = ((*unit.pts - ticks) % kPtsWrap + kPtsWrap) % kPtsWrap;
  settled_ = true;
}

}  // namespace quellmar
