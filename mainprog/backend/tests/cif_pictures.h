#pragma once
// The first picture of testdata/metrics/cif420_ref.yuv (352 × 288, I420) as
// the renderer's two formats: reordered to YV12 (Y, V, U) and packed to
// UYVY (each chroma row serving its two picture rows).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/test_data.h"

namespace pelisk_test {

constexpr int kCifWidth = 352, kCifHeight = 288;

struct CifPicture {
  std::vector<uint8_t> y, u, v;  // planes as in the file
  uint8_t Y(int x, int r) const { return y[size_t(r) * kCifWidth + x]; }
  uint8_t U(int x, int r) const { return u[size_t(r / 2) * (kCifWidth / 2) + x / 2]; }
  uint8_t V(int x, int r) const { return v[size_t(r / 2) * (kCifWidth / 2) + x / 2]; }

  std::vector<uint8_t> Yv12() const {
    std::vector<uint8_t> out(y);
    out.insert(out.end(), v.begin(), v.end());
    out.insert(out.end(), u.begin(), u.end());
    return out;
  }
  std::vector<uint8_t> Uyvy() const {
    std::vector<uint8_t> out;
    out.reserve(size_t(kCifWidth) * kCifHeight * 2);
    for (int r = 0; r < kCifHeight; ++r)
      for (int x = 0; x < kCifWidth; x += 2) {
        out.push_back(U(x, r));
        out.push_back(Y(x, r));
        out.push_back(V(x, r));
        out.push_back(Y(x + 1, r));
      }
    return out;
  }
};

inline CifPicture LoadCifPicture() {
  const std::vector<uint8_t> file = test_support::ReadTestData("metrics/cif420_ref.yuv");
  const size_t luma = size_t(kCifWidth) * kCifHeight, chroma = luma / 4;
  CifPicture p;
  if (file.size() < luma + 2 * chroma) return p;
  p.y.assign(file.begin(), file.begin() + ptrdiff_t(luma));
  p.u.assign(file.begin() + ptrdiff_t(luma), file.begin() + ptrdiff_t(luma + chroma));
  p.v.assign(file.begin() + ptrdiff_t(luma + chroma), file.begin() + ptrdiff_t(luma + 2 * chroma));
  return p;
}

}  // namespace pelisk_test
