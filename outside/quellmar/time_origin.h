#pragma once
// The origin of a multiplex's times: the 90 kHz time full play gives the
// first picture of its first video stream that a decoder shows, which is
// the index's first entry, so that indexed passes and full play share one
// time line. A stamped first picture is at its stamp. A cut capture's
// first intra picture often starts in a pack another picture stamped and
// carries none: an MPEG-1/2 one is timed as FFmpeg fills in stamps (see
// InterpolatedTimes), at the decoding time of the reference after it; one
// of another coding lies the display distance on the stream's own clock
// before the first stamped picture shown, where the index puts it too.

#include <cstdint>
#include <memory>
#include <optional>

#include "outside/common/outside_media_types.h"
#include "outside/quellmar/elementary_clock.h"
#include "outside/quellmar/interpolated_times.h"
#include "outside/quellmar/picture_cutter.h"

namespace quellmar {

class TimeOrigin {
 public:
  explicit TimeOrigin(outside::VideoCodec codec) : codec_(codec) {}

  // The stream's pictures from its start, in decoding order; true once the
  // origin is settled (or no later picture can settle it).
  bool Push(const PictureUnit& unit);
  bool Settled() const { return settled_; }
  std::optional<int64_t> Ticks() const { return ticks_; }

 private:
  void PushInterpolated(const PictureUnit& unit);
  void PushPlaced(const PictureUnit& unit);

  outside::VideoCodec codec_;
  size_t pictures_ = 0;
  bool settled_ = false;
  std::optional<int64_t> ticks_;
  // MPEG-1/2: FFmpeg's filling, once a sequence header gives the rate.
  std::unique_ptr<InterpolatedTimes> interpolated_;
  // Other codings: display places from the first headers on (see
  // StampedClock), and the first shown picture's.
  std::unique_ptr<ElementaryClock> places_;
  PicturePeriod period_;
  bool placesAreTimes_ = false;
  std::optional<int64_t> firstPlace_;
};

}  // namespace quellmar
