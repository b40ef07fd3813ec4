/*
 * Walks two planes one row of 8×8 windows at a time. Four column sums span the current eight rows:
 * the first Next() fills them, and later calls slide them down. Each call then adds them across
 * into the window sums that the accessors expose.
 */
#include "rawplayer/metrickernels/window_sums.h"

#include "rawplayer/metrickernels/window_sums_kernels.h"

WindowSumRows::WindowSumRows(const uint8_t* a, const uint8_t* b, ptrdiff_t stride, int width, int height,
                             const WindowSumKernels* kernels)
    : kernels_(kernels ? *kernels : GetWindowSumKernels()), a_(a), b_(b), stride_(stride), width_(width), height_(height) {
  // The zeros matter: firstRows adds to the columns.
  for (auto& c : columns_) c.assign(static_cast<size_t>(width), 0);
  for (auto& s : sums_) s.assign(static_cast<size_t>(width - 7), 0);
}

bool WindowSumRows::Next() {
  // At height 8, row −1 passes (7 < 8) and row 0 stops, giving one row.
  if (row_ + 8 >= height_) return false;
  ++row_;
  int32_t* c[kQuantities] = {columns_[0].data(), columns_[1].data(), columns_[2].data(), columns_[3].data()};
  if (row_ == 0) {
    kernels_.firstRows(a_, b_, stride_, width_, c[0], c[1], c[2], c[3]);
  } else {
    // For row 1, row 8 enters and row 0 leaves.
    const ptrdiff_t in = (row_ + 7) * stride_, out = (row_ - 1) * stride_;
    kernels_.slideDown(a_ + in, b_ + in, a_ + out, b_ + out, width_, c[0], c[1], c[2], c[3]);
  }
  for (int q = 0; q < kQuantities; ++q) kernels_.slideAcross(columns_[q].data(), sums_[q].data(), Windows());
  return true;
}
