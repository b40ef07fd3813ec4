#pragma once
// The pictures of an elementary stream read without an index, timed by its
// clock and handed on in reading order. A decoder shows an MPEG-1/2
// reference picture when it decodes the next one; when the references read
// in between are lost (a damaged coding type), it shows it in the place of
// the last of them, after the B pictures that follow them. So a reference
// picture's time is settled only once the next reference is read, and the
// pictures read after it are held until then.

#include <optional>

#include "outside/quellmar/elementary_clock.h"
#include "outside/quellmar/held_pictures.h"
#include "outside/quellmar/picture_cutter.h"

namespace quellmar {

class ElementaryTimes {
 public:
  struct Picture {
    PictureUnit unit;
    REFERENCE_TIME time = 0;
  };

  ElementaryTimes(outside::VideoCodec codec, PicturePeriod period, uint32_t vopTimeResolution = 0)
      : codec_(codec), clock_(codec, period, vopTimeResolution) {}

  // The next picture read. An unshown picture (see PictureUnit) keeps its
  // slot on the clock but is never handed back.
  void Push(PictureUnit&& unit);
  // The oldest picture read whose time is settled, if any.
  std::optional<Picture> Pop();
  // The end of the stream: every picture held is settled.
  void Finish();
  // The reading restarts (from the start of the file or a byte position).
  void Reset();

 private:
  outside::VideoCodec codec_;
  ElementaryClock clock_;
  // A reference picture waits for the next one.
  HeldPictures<Picture> held_;
};

}  // namespace quellmar
