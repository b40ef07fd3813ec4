#pragma once
// Times of the MPEG-1/2 pictures of a multiplex read without an index, as
// FFmpeg's demultiplexer and decoder give them where PES packets carry no
// stamp (a program stream stamps only the first picture starting in each
// pack). The demultiplexer fills stamps in decoding order: a reference
// picture (I, P) without a DTS takes the PTS of the reference before it,
// or else the running decoding time; a B picture without a PTS takes the
// running time; each picture moves the running time to its own plus one
// period. The decoder releases a reference picture when it decodes the
// next one: a picture with a PTS shows at it, one without at the DTS of
// the reference that released it. After a gap in the stamps an unstamped
// reference picture's time is therefore known only once the next reference
// is read, so the pictures read after it are held until then.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "outside/quellmar/held_pictures.h"
#include "outside/quellmar/picture_cutter.h"
#include "spl/mpeg_stamp_filling.h"

namespace quellmar {

class InterpolatedTimes {
 public:
  struct Picture {
    PictureUnit unit;
    std::optional<int64_t> time;  // 90 kHz, on the stamps' 33-bit clock
  };

  // A picture's length: num/den seconds.
  struct Period {
    int64_t num;
    int64_t den;
  };
  // reorders: the stream may hold B pictures (all but low-delay MPEG-2).
  InterpolatedTimes(Period period, bool reorders);
  // For the stream whose first sequence header (and extension) these are;
  // null when they give no picture rate.
  static std::unique_ptr<InterpolatedTimes> ForHeaders(const std::vector<uint8_t>& headers);

  // The next picture read, in decoding order. An unshown picture (see
  // PictureUnit) moves the running time but is never handed back.
  void Push(PictureUnit&& unit);
  // The oldest picture read whose time is settled, if any.
  std::optional<Picture> Pop();
  // The end of the stream: every picture held is settled. FFmpeg drains
  // a last reference picture without a stamp untimed; it takes the time an
  // unstamped reference after it would have released it at.
  void Finish();
  // The reading restarts elsewhere: what is held is dropped.
  void Reset();

 private:
  SPL::MpegStampFilling filling_;
  bool reorders_;
  // A reference picture without a stamp waits for the next one's DTS.
  HeldPictures<Picture> held_;
};

}  // namespace quellmar
