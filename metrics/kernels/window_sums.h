#pragma once
// Sums over every 8×8 window of two planes, one row of window origins at a
// time: Σa, Σb, Σa² + Σb² and Σa·b for each origin (both the SSIM and the
// quality index use the squares only as their sum). Column sums over eight
// rows are kept and slid down by one row per step, and the window sums are
// built from them across, so each window costs a few additions whatever
// the window size. All sums are exact integers.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "metrics/kernels/window_sums_kernels.h"

// Σa and Σb as one pair (see window_sums_kernels.h).
constexpr uint32_t SamplePair(int32_t a, int32_t b) {
  return static_cast<uint32_t>(a) | static_cast<uint32_t>(b) << 16;
}
constexpr int32_t PairLow(uint32_t pair) { return static_cast<int32_t>(pair & 0xFFFF); }
constexpr int32_t PairHigh(uint32_t pair) { return static_cast<int32_t>(pair >> 16); }

// The window at x sums columns x … x + 7.
template <typename T>
inline T WindowOfColumns(const T* col, int x) {
  return ((col[x] + col[x + 1]) + (col[x + 2] + col[x + 3])) + ((col[x + 4] + col[x + 5]) + (col[x + 6] + col[x + 7]));
}

// The column sums alone, for loops that build the window sums themselves.
class ColumnSumRows {
 public:
  // Zero entries after the last column of each array, so that a vector
  // loop over the windows may read up to this many entries past it.
  static constexpr int kPadding = 16;

  // The samples of the area at a and b (same stride); width and height at
  // least 8. Origins run over 0 ≤ x ≤ width − 8, 0 ≤ y ≤ height − 8.
  // The loops come from `kernels`, by default the table for this processor.
  ColumnSumRows(const uint8_t* a, const uint8_t* b, ptrdiff_t stride, int width, int height,
                const WindowSumKernels* kernels = nullptr);

  // Moves to the next row of origins (the first call to row 0); false after the last.
  bool Next();
  int Row() const { return row_; }
  int Windows() const { return width_ - 7; }

  // Per column x < width, over rows Row() … Row() + 7.
  const uint32_t* Pairs() const { return pairs_.data(); }  // (Σa, Σb)
  const int32_t* SumOfSquares() const { return squares_.data(); }  // Σa² + Σb²
  const int32_t* Products() const { return products_.data(); }  // Σa·b

  const WindowSumKernels& Kernels() const { return kernels_; }

 private:
  const WindowSumKernels& kernels_;
  const uint8_t* a_;
  const uint8_t* b_;
  ptrdiff_t stride_;
  int width_, height_;
  int row_ = -1;
  std::vector<uint32_t> pairs_;
  std::vector<int32_t> squares_, products_;
};

// The window sums of each row of origins, built from the column sums.
class WindowSumRows {
 public:
  // As ColumnSumRows.
  WindowSumRows(const uint8_t* a, const uint8_t* b, ptrdiff_t stride, int width, int height,
                const WindowSumKernels* kernels = nullptr);

  bool Next();
  int Row() const { return columns_.Row(); }
  int Windows() const { return columns_.Windows(); }

  const int32_t* Sa() const { return sa_.data(); }
  const int32_t* Sb() const { return sb_.data(); }
  const int32_t* SumOfSquares() const { return squares_.data(); }  // Σa² + Σb²
  const int32_t* Sab() const { return products_.data(); }

 private:
  ColumnSumRows columns_;
  std::vector<int32_t> sa_, sb_, squares_, products_;
};
