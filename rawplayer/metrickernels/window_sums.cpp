#include "rawplayer/metrickernels/window_sums.h"

namespace {

// out[x] = Σ col[x .. x+7] for x < n, through pair, quad and octet sums.
void SlideAcross(const int32_t* col, int32_t* tmp, int32_t* out, int n) {
  for (int x = 0; x < n + 6; ++x) tmp[x] = col[x] + col[x + 1];
  for (int x = 0; x < n + 4; ++x) tmp[x] = tmp[x] + tmp[x + 2];
  for (int x = 0; x < n; ++x) out[x] = tmp[x] + tmp[x + 4];
}

}  // namespace

WindowSumRows::WindowSumRows(const uint8_t* a, const uint8_t* b, ptrdiff_t stride, int width, int height)
    : a_(a), b_(b), stride_(stride), width_(width), height_(height) {
  for (auto& c : columns_) c.assign(static_cast<size_t>(width), 0);
  for (auto& s : sums_) s.assign(static_cast<size_t>(width - 7), 0);
  scratch_.assign(static_cast<size_t>(width), 0);
}

void WindowSumRows::AddRow(int y, int sign) {
  const uint8_t* ra = a_ + y * stride_;
  const uint8_t* rb = b_ + y * stride_;
  int32_t* ca = columns_[0].data();
  int32_t* cb = columns_[1].data();
  int32_t* caa = columns_[2].data();
  int32_t* cbb = columns_[3].data();
  int32_t* cab = columns_[4].data();
  for (int x = 0; x < width_; ++x) {
    const int32_t va = ra[x] * sign, vb = rb[x];
    ca[x] += va;
    cb[x] += vb * sign;
    caa[x] += va * ra[x];
    cbb[x] += vb * vb * sign;
    cab[x] += va * vb;
  }
}

bool WindowSumRows::Next() {
  if (row_ + 8 >= height_) return false;
  ++row_;
  if (row_ == 0) {
    for (int y = 0; y < 8; ++y) AddRow(y, 1);
  } else {
    AddRow(row_ - 1, -1);
    AddRow(row_ + 7, 1);
  }
  for (int q = 0; q < 5; ++q) SlideAcross(columns_[q].data(), scratch_.data(), sums_[q].data(), Windows());
  return true;
}
