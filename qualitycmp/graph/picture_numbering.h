#pragma once
// The number a source gives each picture it delivers: the number full play
// shows it under, however the source got there. Where the source's frame
// positions are its time in frames (an AVI keeps a time slot for every
// dropped frame), a picture's number follows from its time, so a picture
// after a gap keeps its number whichever move came before it. Elsewhere
// the pictures are counted from the position.

#include <cstdint>
#include <optional>

class PictureNumbering {
 public:
  // Pictures from `position` on, their sample times counted from that
  // position's. `thousandFrames` is the time of 1000 frames (100 ns
  // units), 0 to count the pictures.
  void Restart(int64_t position, int64_t thousandFrames);
  // The number of the next delivered picture, stamped `start` (none when
  // the picture has no time: it is counted on from the one before).
  int64_t Next(std::optional<int64_t> start);

 private:
  int64_t position_ = 0;
  int64_t thousandFrames_ = 0;
  int64_t next_ = 0;
};
