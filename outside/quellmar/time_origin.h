#pragma once
// The origin of a multiplex's times: the 90 kHz time full play gives the
// first picture of its first video stream that a decoder shows, which is
// the index's first entry, so that indexed passes and full play share one
// time line. A stamped first picture is at its stamp. An unstamped MPEG-1/2
// one is timed as FFmpeg fills in stamps (see InterpolatedTimes): a cut
// capture's first intra picture often starts in a pack another picture
// stamped, and shows at the decoding time of the reference after it.

#include <cstdint>
#include <memory>
#include <optional>

#include "outside/common/outside_media_types.h"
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
  outside::VideoCodec codec_;
  std::unique_ptr<InterpolatedTimes> interpolated_;
  size_t pictures_ = 0;
  bool settled_ = false;
  std::optional<int64_t> ticks_;
};

}  // namespace quellmar
