#pragma once
// What a sample said about itself, kept with each unit cut from it.

#include <cstdint>

namespace outside {

struct UnitStamp {
  bool hasStart = false, hasStop = false;
  int64_t start = 0, stop = 0;
  bool preroll = false;
  bool discontinuity = false;
};

}  // namespace outside
