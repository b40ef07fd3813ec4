#pragma once
// The three look-ups of the find-frame dialog, answered by the open stream:
// each gives the stream-order position of a picture.

#include <cstdint>

#include "mainprog/backend/navigator.h"

class FrameLookup {
 public:
  virtual ~FrameLookup() = default;
  // The picture with display-order number `number`.
  virtual int32_t FrameIndexFromSample(int32_t number) const = 0;
  // The first picture at or after byte `offset`.
  virtual int32_t FindFrameByOffset(int64_t offset) const = 0;
  // The first picture at or after `time` (100 ns units).
  virtual int32_t FindFrameByTime(int64_t time) const = 0;
};

// The navigator's own answers; its list is read directly, as the engine
// allows while a stream is open.
class NavigatorFrameLookup final : public FrameLookup {
 public:
  explicit NavigatorFrameLookup(const CMNavigator& navigator) : navigator_(navigator) {}
  int32_t FrameIndexFromSample(int32_t number) const override { return navigator_.FrameIndexFromSample(number); }
  int32_t FindFrameByOffset(int64_t offset) const override { return navigator_.FindFrameByOffset(offset); }
  int32_t FindFrameByTime(int64_t time) const override { return navigator_.FindFrameByTime(time); }

 private:
  const CMNavigator& navigator_;
};
