#pragma once
// The number a source gives each picture it delivers: the number full play
// shows it under, however the source got there. Full play counts the
// pictures. Where the source's frame positions are time slots and some
// slots hold no picture (an AVI keeps an empty chunk for every dropped
// frame), a picture's number follows from its time: its slot, less the
// empty slots before it. Without such times the pictures are counted on
// from the position.

#include <cstdint>
#include <optional>
#include <vector>

class PictureNumbering {
 public:
  // The slots that hold no picture, in any order; none by default.
  void SetEmptySlots(std::vector<int64_t> slots);
  // The slot of picture `number`: the frame position to move to.
  int64_t SlotOf(int64_t number) const;
  // Pictures from slot `slot` on, their sample times counted from that
  // slot's. `thousandFrames` is the time of 1000 frames (100 ns units), 0
  // to count the pictures.
  void Restart(int64_t slot, int64_t thousandFrames);
  // The number of the next delivered picture, stamped `start` (none when
  // the picture has no time: it is counted on from the one before).
  int64_t Next(std::optional<int64_t> start);
  // Empty slots, to take from the frame positions' count.
  int64_t EmptySlots() const { return static_cast<int64_t>(empty_.size()); }

 private:
  int64_t NumberOf(int64_t slot) const;

  std::vector<int64_t> empty_;  // sorted
  int64_t slot_ = 0;
  int64_t thousandFrames_ = 0;
  int64_t next_ = 0;
};
