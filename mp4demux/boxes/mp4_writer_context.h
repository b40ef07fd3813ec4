#pragma once
// Settings a box tree is read and written with: nine 32-bit values, kept by
// each box and handed from a container to the children it makes, so two
// trees read at the same time never share them. Values by number:
//   1  'avcC' timing: 0 keeps the time scale, else frames per second × 1000
//   3, 4  either non-zero: a new track gets an edit box
//   5  non-zero: parameter sets in start-code form, descriptions marked 'h264'

#include <cstdint>

namespace mp4demux {

struct MP4WriterContext {
  uint32_t values[9] = {};
  // n from 1 to 9.
  uint32_t Value(int n) const { return n >= 1 && n <= 9 ? values[n - 1] : 0; }
};

}  // namespace mp4demux
