/*
 * Builds a 3x3 matrix that takes a VOP position to a sprite position, and applies it. The
 * constructor picks the form by the number of point pairs and leaves every entry multiplied by a
 * common denominator, so the only division is the one Map makes for each coordinate. Map works
 * relative to the first VOP point, which is why the matrix is built from differences.
 */
#include "mpeg4dec/engine/sprite/sprite_transform.h"

#include <algorithm>
#include <cmath>

namespace mpeg4dec {

namespace {

// Mapped positions beyond this lie outside any sprite; bounding them keeps
// the conversion to integers defined.
constexpr double kPositionLimit = 1099511627776.0;  // 2^40

// numerator / e rounded half away from zero; nullopt-like flag for a zero
// or non-finite quotient.
bool RoundedQuotient(double numerator, double e, int64_t& out) {
  // The half is added with the sign that moves the quotient away from zero: 7 / 2 gives (7 + 1) /
  // 2 = 4, and 7 / -2 gives (7 + 1) / -2 = -4.
  const double q = std::trunc((numerator * e >= 0 ? numerator + e / 2 : numerator - e / 2) / e);
  if (!std::isfinite(q)) return false;
  out = static_cast<int64_t>(std::clamp(q, -kPositionLimit, kPositionLimit));
  return true;
}

}  // namespace

SpriteTransform::SpriteTransform(int n, const std::array<SpritePoint, 4>& vop, const std::array<SpritePoint, 4>& sprite,
                                 int32_t a) {
  n = std::clamp(n, 1, 4);
  const double t = static_cast<double>(2 << std::clamp(a, 0, 3));
  x0_ = vop[0].x;
  y0_ = vop[0].y;
  const double W = vop[1].x - vop[0].x, H = vop[2].y - vop[0].y;
  double xs[4], ys[4];
  for (int k = 0; k < 4; ++k) {
    xs[k] = sprite[static_cast<size_t>(k)].x * t;
    ys[k] = sprite[static_cast<size_t>(k)].y * t;
  }
  auto& m = m_;
  if (n == 1) {
    // With a = 0 and a first sprite x of 1.5, t is 2 and xs[0] is 3, so one sample right of the
    // VOP point maps to 5, that is 2.5 samples.
    m = {t, 0, xs[0], 0, t, ys[0], 0, 0, 1};
    return;
  }
  if (n == 2) {
    // The second column is the first turned by a quarter, so two points fix rotation, scale and
    // shift. A zero W makes the denominator 0, and Map then reports no position.
    m = {xs[1] - xs[0], ys[0] - ys[1], xs[0] * W, ys[1] - ys[0], xs[1] - xs[0], ys[0] * W, 0, 0, W};
    return;
  }
  const double sx = xs[0] - xs[1] - xs[2] + xs[3], sy = ys[0] - ys[1] - ys[2] + ys[3];
  if (n == 3 || (sx == 0 && sy == 0)) {
    // A parallelogram's fourth point adds nothing to the affine transform.
    m = {H * (xs[1] - xs[0]), W * (xs[2] - xs[0]), xs[0] * H * W, H * (ys[1] - ys[0]), W * (ys[2] - ys[0]),
         ys[0] * H * W, 0, 0, H * W};
    return;
  }
  const double dx1 = xs[1] - xs[3], dx2 = xs[2] - xs[3], dy1 = ys[1] - ys[3], dy2 = ys[2] - ys[3];
  const double D = dy2 * dx1 - dx2 * dy1;
  m[6] = H * (sx * dy2 - sy * dx2);
  m[7] = W * (sy * dx1 - sx * dy1);
  // The xs[1] * m[6] term makes the top-right corner exact: at u = W, v = 0 the numerator is xs[1]
  // times the denominator.
  m[0] = D * H * (xs[1] - xs[0]) + xs[1] * m[6];
  m[1] = D * W * (xs[2] - xs[0]) + xs[2] * m[7];
  m[2] = D * H * W * xs[0];
  m[3] = D * H * (ys[1] - ys[0]) + ys[1] * m[6];
  m[4] = D * W * (ys[2] - ys[0]) + ys[2] * m[7];
  m[5] = D * H * W * ys[0];
  m[8] = D * W * H;
}

SpriteTransform::Position SpriteTransform::Map(double x, double y) const {
  const double u = x - x0_, v = y - y0_;
  const double e = m_[6] * u + m_[7] * v + m_[8];
  Position p;
  if (e == 0 || !std::isfinite(e)) return p;
  // A failed y can leave x already set, so `valid` must be read first.
  p.valid = RoundedQuotient(m_[0] * u + m_[1] * v + m_[2], e, p.x) &&
            RoundedQuotient(m_[3] * u + m_[4] * v + m_[5], e, p.y);
  return p;
}

}  // namespace mpeg4dec
