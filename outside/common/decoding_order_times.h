#pragma once
// Times given in decoding order, as AVI files give them (one frame time
// per chunk, in file order), handed to the pictures in display order: each
// picture that leaves the decoder takes the earliest time not yet taken.
//
// A picture the decoder never outputs would leave its time behind, and
// every later picture would take the time before its own. The decoder
// holds back no more pictures than its reorder depth, so times beyond
// that many, the oldest first, are such leftovers and are dropped.

#include <cstdint>
#include <map>

#include "outside/common/unit_stamp.h"

namespace outside {

class DecodingOrderTimes {
 public:
  // The time of a sample whose bytes went to the decoder (nothing without
  // a start time).
  void Add(const UnitStamp& stamp);
  // The stamp a picture leaves with: its own flags, and the earliest time
  // not yet taken. `reorderDepth` is how many pictures the decoder holds
  // back before it outputs one. A picture of an untimed sample keeps its
  // stamp.
  UnitStamp Take(const UnitStamp& own, int reorderDepth);
  // Times that are frame slots, one per chunk, where a dropped frame left
  // a slot empty: in decoding order the empty slot comes where the chunk
  // stamps (which run `reorderDepth` pictures behind the display) skip
  // it, not where the picture it stands beside is shown. A picture leaves
  // when the sample `reorderDepth` pictures after it went in, so it takes
  // the slot that many frames before the newest time (the frame being the
  // newest sample's length), or the earliest time when that is later.
  void SetTimesAreSlots(bool areSlots) { slots_ = areSlots; }
  void Clear() { times_.clear(); }

 private:
  struct Time {
    int64_t stop;
    bool hasStop;
  };
  std::multimap<int64_t, Time> times_;  // by start
  bool slots_ = false;
};

}  // namespace outside
