#pragma once
// A square picture of Size samples inside Margin-sample margins, filled by
// (x, y) -> value, for the prediction kernels' tests. Allocated to the
// byte, so a read beyond the margins trips the sanitizer build.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mpeg4dec_test {

template <int Margin = 48, int Size = 32>
struct SamplePlane {
  static constexpr int kMargin = Margin, kSize = Size, kStride = Size + 2 * Margin;
  std::vector<uint8_t> samples = std::vector<uint8_t>(static_cast<size_t>(kStride) * kStride, 0);

  template <typename F>
  explicit SamplePlane(F value) {
    for (int y = -kMargin; y < kSize + kMargin; ++y)
      for (int x = -kMargin; x < kSize + kMargin; ++x) At(x, y) = static_cast<uint8_t>(value(x, y));
  }
  uint8_t& At(int x, int y) { return samples[static_cast<size_t>((y + kMargin) * kStride + x + kMargin)]; }
  uint8_t At(int x, int y) const { return samples[static_cast<size_t>((y + kMargin) * kStride + x + kMargin)]; }
  const uint8_t* Origin() const { return samples.data() + kMargin * kStride + kMargin; }
};

using Plane = SamplePlane<>;

}  // namespace mpeg4dec_test
