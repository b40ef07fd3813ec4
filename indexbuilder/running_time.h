#pragma once
// A display time running on by exact picture durations from a whole origin
// (100 ns units), rounded once when read. Most picture rates (24,
// 24000/1001 Hz …) have no whole period in 100 ns: summed as whole units,
// late pictures would drift from the stream's clock by the cut-off part of
// each period.

#include <cstdint>

#include "spl/picture_period.h"

class RunningTime {
 public:
  // Implicit: a whole time is a running time with nothing elapsed.
  RunningTime(int64_t origin = 0) : origin_(origin) {}

  // The time rounded to the nearest 100 ns unit.
  int64_t Whole() const;
  // Later or earlier by one picture of that duration (unknown: no time).
  void Add(const SPL::PicturePeriod& duration) { Step(duration, 1); }
  void Subtract(const SPL::PicturePeriod& duration) { Step(duration, -1); }

 private:
  void Step(const SPL::PicturePeriod& duration, int sign);

  int64_t origin_ = 0;
  // elapsed_ / pictures_ 100 ns units since the origin.
  int64_t elapsed_ = 0;
  int64_t pictures_ = 1;
};
