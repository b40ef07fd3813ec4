#include "mpeg4dec/engine/dsp/gmc_affine.h"

#include <algorithm>

#include "mpeg4dec/engine/dsp/gmc_kernels.h"

namespace mpeg4dec {

namespace {

// Coefficients beyond these leave 64 bits somewhere over a picture of
// 2^13 samples; valid records stay far below.
constexpr int64_t kMaxStep = int64_t{1} << 40, kMaxOffset = int64_t{1} << 52;

int Log2(int64_t v) {  // v a power of two
  return 63 - __builtin_clzll(static_cast<uint64_t>(v));
}
bool PowerOfTwo(int64_t v) { return v > 0 && (v & (v - 1)) == 0; }

// Products and sums that report leaving 64 bits: the map is then not valid.
class Checked {
 public:
  int64_t Mul(int64_t a, int64_t b) {
    int64_t r;
    overflow_ |= __builtin_mul_overflow(a, b, &r);
    return r;
  }
  int64_t Add(int64_t a, int64_t b) {
    int64_t r;
    overflow_ |= __builtin_add_overflow(a, b, &r);
    return r;
  }
  bool Overflowed() const { return overflow_; }

 private:
  bool overflow_ = false;
};

using Values = GmcWarpValues;

// floor((a + ax x + ay y) / divisor) per coordinate, rounded to nearest
// when `round` (half the divisor folded into a); divisor a power of two.
GmcAffineMap Make(const Values& v, int64_t divisor, bool round, GmcAxis x, GmcAxis y, const Checked& checked) {
  GmcAffineMap m;
  if (checked.Overflowed() || !PowerOfTwo(v.s) || !PowerOfTwo(divisor)) return m;
  const int64_t half = round ? divisor >> 1 : 0;
  for (GmcAxis* f : {&x, &y}) {
    if (f->a > kMaxOffset || f->a < -kMaxOffset) return m;
    f->a += half;
    if (f->ax > kMaxStep || f->ax < -kMaxStep || f->ay > kMaxStep || f->ay < -kMaxStep) return m;
  }
  m.x = x;
  m.y = y;
  m.shift = Log2(divisor);
  m.accuracyShift = Log2(v.s);
  m.valid = true;
  return m;
}

}  // namespace

GmcAffineMap GmcLumaMap(const GmcParameters& g) {
  const Values v(g);
  Checked c;
  switch (g.points) {
    case 0: return Make(v, 1, false, {0, v.s, 0}, {0, 0, v.s}, c);
    case 1: return Make(v, 1, false, {v.i0, v.s, 0}, {v.j0, 0, v.s}, c);
    case 2: {
      // i0 + R((K1 x + K2 y) / (W' r)), the integer i0 inside the quotient.
      const int64_t d = v.wv * v.r;
      return Make(v, d, true, {c.Mul(v.i0, d), v.k1, v.k2}, {c.Mul(v.j0, d), v.k3, v.k4}, c);
    }
    case 3: {
      // K1 x / (r W') + K2 y / (r H') over the common denominator r W' H'.
      const int64_t d = v.r * v.wv * v.hv;
      return Make(v, d, true, {c.Mul(v.i0, d), v.k1 * v.hv, v.k2 * v.wv}, {c.Mul(v.j0, d), v.k3 * v.hv, v.k4 * v.wv},
                  c);
    }
    default: return GmcAffineMap{};
  }
}

GmcAffineMap GmcChromaMap(const GmcParameters& g) {
  const Values v(g);
  Checked c;
  switch (g.points) {
    case 0: return Make(v, 1, false, {0, v.s, 0}, {0, 0, v.s}, c);
    case 1: return Make(v, 1, false, {GmcChromaOffset(g.i0), v.s, 0}, {GmcChromaOffset(g.j0), 0, v.s}, c);
    case 2: {
      // R((2 W' (r i0 - 8) + K1 (4x + 1) + K2 (4y + 1)) / (4 W' r)).
      const int64_t d = 4 * v.wv * v.r;
      const int64_t offX = c.Mul(2 * v.wv, c.Add(c.Mul(v.r, v.i0), -8));
      const int64_t offY = c.Mul(2 * v.wv, c.Add(c.Mul(v.r, v.j0), -8));
      return Make(v, d, true, {c.Add(offX, v.k1 + v.k2), 4 * v.k1, 4 * v.k2}, {c.Add(offY, v.k3 + v.k4), 4 * v.k3, 4 * v.k4},
                  c);
    }
    case 3: {
      // The whole sum rounded once over 4 r W' H'.
      const int64_t d = 4 * v.r * v.wv * v.hv;
      const int64_t w = v.wv * v.hv;
      const int64_t offX = c.Mul(2 * w, c.Add(c.Mul(v.r, v.i0), -8));
      const int64_t offY = c.Mul(2 * w, c.Add(c.Mul(v.r, v.j0), -8));
      const int64_t k1 = v.k1 * v.hv, k2 = v.k2 * v.wv, k3 = v.k3 * v.hv, k4 = v.k4 * v.wv;
      return Make(v, d, true, {c.Add(offX, k1 + k2), 4 * k1, 4 * k2}, {c.Add(offY, k3 + k4), 4 * k3, 4 * k4}, c);
    }
    default: return GmcAffineMap{};
  }
}

}  // namespace mpeg4dec
