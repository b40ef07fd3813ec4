#include "outside/quellmar/time_origin.h"

namespace quellmar {
namespace {

// A damaged stream may never time a picture: the search is bounded as a
// decoder's wait for a reference is.
constexpr size_t kMaxPictures = 64;

}  // namespace

bool TimeOrigin::Push(const PictureUnit& unit) {
  if (settled_) return true;
  ++pictures_;
  const bool mpeg = codec_ == outside::VideoCodec::Mpeg1 || codec_ == outside::VideoCodec::Mpeg2;
  if (!mpeg || (pictures_ == 1 && unit.pts)) {
    // A stamped first picture is at its stamp.
    ticks_ = unit.pts;
    settled_ = true;
    return true;
  }
  // Until a sequence header gives the picture rate nothing can be timed;
  // a decoder shows nothing before it either.
  if (!interpolated_) interpolated_ = InterpolatedTimes::ForHeaders(unit.bytes);
  if (interpolated_) {
    interpolated_->Push(PictureUnit(unit));
    while (std::optional<InterpolatedTimes::Picture> picture = interpolated_->Pop()) {
      if (!picture->time) continue;
      ticks_ = picture->time;
      settled_ = true;
      return true;
    }
  }
  if (pictures_ >= kMaxPictures) settled_ = true;
  return settled_;
}

}  // namespace quellmar
