#pragma once
// Sums over every 8×8 window of two planes, one row of window origins at a
// time: Σa, Σb, Σa² + Σb² and Σa·b for each origin (both the SSIM and the
// quality index use the squares only as their sum). Column sums over eight
// rows are kept and slid down by one row per step, and the window sums are
// built from them across, so each window costs a few additions whatever
// the window size. All sums are exact 32-bit integers.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rawplayer/metrickernels/window_sums_kernels.h"

class WindowSumRows {
 public:
  // The samples of the area at a and b (same stride); width and height at
  // least 8. Origins run over 0 ≤ x ≤ width − 8, 0 ≤ y ≤ height − 8.
  // The loops come from `kernels`, by default the table for this processor.
  WindowSumRows(const uint8_t* a, const uint8_t* b, ptrdiff_t stride, int width, int height,
                const WindowSumKernels* kernels = nullptr);

  // Moves to the next row of origins (the first call to row 0); false after the last.
  bool Next();
  int Row() const { return row_; }
  int Windows() const { return width_ - 7; }

  const int32_t* Sa() const { return sums_[0].data(); }
  const int32_t* Sb() const { return sums_[1].data(); }
  const int32_t* SumOfSquares() const { return sums_[2].data(); }  // Σa² + Σb²
  const int32_t* Sab() const { return sums_[3].data(); }

 private:
  static constexpr int kQuantities = 4;

  const WindowSumKernels& kernels_;
  const uint8_t* a_;
  const uint8_t* b_;
  ptrdiff_t stride_;
  int width_, height_;
  int row_ = -1;
  std::vector<int32_t> columns_[kQuantities];
  std::vector<int32_t> sums_[kQuantities];
};
