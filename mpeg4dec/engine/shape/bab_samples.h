#pragma once
// The working forms of a BAB: the context-coded block at its conversion
// ratio with a 2-sample border, and the motion-compensated block with a
// 1-sample border. Samples hold opacity as 0 or 1.

#include <array>
#include <cstdint>

namespace mpeg4dec {

// n x n inner samples (16, 8 or 4) inside a border of 2: rows and columns
// -2 .. n + 1.
struct BorderedBab {
  static constexpr int kMax = 20;
  int n = 16;
  std::array<uint8_t, kMax * kMax> s{};
  int Width() const { return n + 4; }
  uint8_t& At(int r, int c) { return s[(r + 2) * Width() + c + 2]; }
  uint8_t At(int r, int c) const { return s[(r + 2) * Width() + c + 2]; }
};

// n x n inner samples inside a border of 1: rows and columns -1 .. n.
struct McBab {
  static constexpr int kMax = 18;
  int n = 16;
  std::array<uint8_t, kMax * kMax> s{};
  int Width() const { return n + 2; }
  uint8_t& At(int r, int c) { return s[(r + 1) * Width() + c + 1]; }
  uint8_t At(int r, int c) const { return s[(r + 1) * Width() + c + 1]; }
};

// The shape around a macroblock at (x, y) that its borders draw on: rows
// y - 2 .. y + 15 and columns x - 8 .. x + 23, 0 where the sample lies in a
// macroblock that is not an available neighbour (or outside the VOP).
struct ShapeNeighbourhood {
  static constexpr int kTop = 2, kLeft = 8, kRows = 18, kCols = 32;
  std::array<uint8_t, kRows * kCols> s{};
  // Opacity of the sample at (dy, dx) from the macroblock's top-left.
  uint8_t At(int dy, int dx) const { return s[(dy + kTop) * kCols + dx + kLeft]; }
  uint8_t& At(int dy, int dx) { return s[(dy + kTop) * kCols + dx + kLeft]; }
};

}  // namespace mpeg4dec
