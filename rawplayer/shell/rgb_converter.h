#pragma once
// Turns a planar memory picture into 32-bit pixels (B, G, R, x) the way the
// visual mode asks: full colour, or one of the Y, U and V planes as grey.

#include <cstddef>
#include <cstdint>
#include <vector>

enum VisualMode : int { kVisualColour = 0, kVisualY = 1, kVisualU = 2, kVisualV = 3 };

class CRgbConverter {
 public:
  // `picture` is a memory picture of the format (Y, then U, then V);
  // `dst` has h rows of w pixels, `pitch` bytes apart. Grey pixels leave
  // their fourth byte as it is.
  void Convert(int format, const uint8_t* picture, uint8_t* dst, ptrdiff_t pitch, int w, int h);

  int visualMode = kVisualColour;

 private:
  std::vector<uint8_t> packed_;  // the 4:2:2 colour path's U Y V Y copy
};
