#pragma once
// The projective transform of a static sprite: VOP sample (x, y) to a
// sprite position in 1/s sample, s = 2^(a + 1), from one to four pairs of a
// VOP reference point and its sprite point (translation, similarity,
// affine, perspective).

#include <array>
#include <cstdint>

namespace mpeg4dec {

struct SpritePoint {
  double x = 0, y = 0;
};

class SpriteTransform {
 public:
  // n (1..4, others clamped) points: VOP reference points in the order
  // top-left, top-right, bottom-left, bottom-right, and their sprite points.
  SpriteTransform(int n, const std::array<SpritePoint, 4>& vopPoints, const std::array<SpritePoint, 4>& spritePoints,
                  int32_t a);

  struct Position {
    int64_t x = 0, y = 0;
    bool valid = false;  // false where the transform has no finite value
  };
  // Each coordinate rounded to the nearest integer, halves away from zero.
  Position Map(double x, double y) const;
  const std::array<double, 9>& Matrix() const { return m_; }

 private:
  double x0_ = 0, y0_ = 0;
  std::array<double, 9> m_{};
};

}  // namespace mpeg4dec
