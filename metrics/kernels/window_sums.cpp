/*
 * Moves 8×8 window sums down two planes, one row of origins per call. ColumnSumRows keeps
 * eight-row sums per column, and WindowSumRows advances it and then adds eight neighbouring
 * columns per window. Both begin before row 0, so Next has to succeed once before sums are read.
 */
#include "metrics/kernels/window_sums.h"

#include "metrics/kernels/window_sums_kernels.h"

ColumnSumRows::ColumnSumRows(const uint8_t* a, const uint8_t* b, ptrdiff_t stride, int width, int height,
                             const WindowSumKernels* kernels)
    : kernels_(kernels ? *kernels : GetWindowSumKernels()), a_(a), b_(b), stride_(stride), width_(width), height_(height) {
  // The zeros matter beyond the padding, because firstRows adds to what the arrays hold.
  const size_t entries = static_cast<size_t>(width) + kPadding;
  pairs_.assign(entries, 0);
  squares_.assign(entries, 0);
  products_.assign(entries, 0);
}

bool ColumnSumRows::Next() {
  // With height 8 the first call passes (−1 + 8 < 8) and the second stops (0 + 8 ≥ 8), leaving the
  // last sums unchanged.
  if (row_ + 8 >= height_) return false;
  ++row_;
  if (row_ == 0) {
    kernels_.firstRows(a_, b_, stride_, width_, pairs_.data(), squares_.data(), products_.data());
  } else {
    const ptrdiff_t in = (row_ + 7) * stride_, out = (row_ - 1) * stride_;
    kernels_.slideDown(a_ + in, b_ + in, a_ + out, b_ + out, width_, pairs_.data(), squares_.data(), products_.data());
  }
  return true;
}

WindowSumRows::WindowSumRows(const uint8_t* a, const uint8_t* b, ptrdiff_t stride, int width, int height,
                             const WindowSumKernels* kernels)
    : columns_(a, b, stride, width, height, kernels) {
  for (auto* s : {&sa_, &sb_, &squares_, &products_}) s->assign(static_cast<size_t>(width - 7), 0);
}

bool WindowSumRows::Next() {
  if (!columns_.Next()) return false;
  const WindowSumKernels& k = columns_.Kernels();
  const int n = Windows();
  k.slideAcrossPairs(columns_.Pairs(), sa_.data(), sb_.data(), n);
  k.slideAcross(columns_.SumOfSquares(), squares_.data(), n);
  k.slideAcross(columns_.Products(), products_.data(), n);
  return true;
}
