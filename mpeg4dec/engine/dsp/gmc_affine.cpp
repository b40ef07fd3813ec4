#include "mpeg4dec/engine/dsp/gmc_affine.h"

#include <algorithm>

#include "mpeg4dec/engine/dsp/gmc_kernels.h"

namespace mpeg4dec {

namespace {

// Coefficients beyond these leave 64 bits somewhere over a picture of
// 2^13 samples; valid records stay far below.
constexpr __int128 kMaxStep = __int128{1} << 40, kMaxOffset = __int128{1} << 52;
constexpr int32_t kMaxVirtualSize = 1 << 16;

int Log2(int64_t v) {  // v a power of two
  int n = 0;
  while ((int64_t{1} << n) < v) ++n;
  return n;
}
bool PowerOfTwo(int64_t v) { return v > 0 && (v & (v - 1)) == 0; }

// The record's values as the plain kernels take them.
struct Values {
  int64_t s, r, wv, hv, i0, j0, k1, k2, k3, k4;
  explicit Values(const GmcParameters& g)
      : s(std::max(g.s, 2)),
        r(std::max(g.r, 1)),
        wv(std::clamp(g.widthPow2, 1, kMaxVirtualSize)),
        hv(std::clamp(g.heightPow2, 1, kMaxVirtualSize)),
        i0(g.i0),
        j0(g.j0),
        k1(g.k1),
        k2(g.k2),
        k3(g.k3),
        k4(g.k4) {}
};

// floor((a + ax x + ay y) / d) with rounding to nearest folded into a when
// `round`; d a power of two.
struct Form {
  __int128 a, ax, ay;
};

GmcAffineMap Make(const Values& v, int64_t divisor, bool round, Form x, Form y) {
  GmcAffineMap m;
  if (!PowerOfTwo(v.s) || !PowerOfTwo(divisor)) return m;
  const __int128 half = round ? divisor >> 1 : 0;
  x.a += half;
  y.a += half;
  for (const Form* f : {&x, &y}) {
    auto fits = [](__int128 c, __int128 limit) { return c <= limit && c >= -limit; };
    if (!fits(f->a, kMaxOffset) || !fits(f->ax, kMaxStep) || !fits(f->ay, kMaxStep)) return m;
  }
  m.x = {static_cast<int64_t>(x.a), static_cast<int64_t>(x.ax), static_cast<int64_t>(x.ay)};
  m.y = {static_cast<int64_t>(y.a), static_cast<int64_t>(y.ax), static_cast<int64_t>(y.ay)};
  m.shift = Log2(divisor);
  m.accuracyShift = Log2(v.s);
  m.valid = true;
  return m;
}

}  // namespace

GmcAffineMap GmcLumaMap(const GmcParameters& g) {
  const Values v(g);
  using I = __int128;
  switch (g.points) {
    case 0: return Make(v, 1, false, {0, v.s, 0}, {0, 0, v.s});
    case 1: return Make(v, 1, false, {v.i0, v.s, 0}, {v.j0, 0, v.s});
    case 2: {
      // i0 + R((K1 x + K2 y) / (W' r)), the integer i0 inside the quotient.
      const int64_t d = v.wv * v.r;
      return Make(v, d, true, {I{v.i0} * d, v.k1, v.k2}, {I{v.j0} * d, v.k3, v.k4});
    }
    case 3: {
      // K1 x / (r W') + K2 y / (r H') over the common denominator r W' H'.
      const int64_t d = v.r * v.wv * v.hv;
      return Make(v, d, true, {I{v.i0} * d, I{v.k1} * v.hv, I{v.k2} * v.wv},
                  {I{v.j0} * d, I{v.k3} * v.hv, I{v.k4} * v.wv});
    }
    default: return GmcAffineMap{};
  }
}

GmcAffineMap GmcChromaMap(const GmcParameters& g) {
  const Values v(g);
  using I = __int128;
  switch (g.points) {
    case 0: return Make(v, 1, false, {0, v.s, 0}, {0, 0, v.s});
    case 1: return Make(v, 1, false, {GmcChromaOffset(g.i0), v.s, 0}, {GmcChromaOffset(g.j0), 0, v.s});
    case 2: {
      // R((2 W' (r i0 - 8) + K1 (4x + 1) + K2 (4y + 1)) / (4 W' r)).
      const int64_t d = 4 * v.wv * v.r;
      const I offX = 2 * I{v.wv} * (I{v.r} * v.i0 - 8), offY = 2 * I{v.wv} * (I{v.r} * v.j0 - 8);
      return Make(v, d, true, {offX + v.k1 + v.k2, 4 * I{v.k1}, 4 * I{v.k2}},
                  {offY + v.k3 + v.k4, 4 * I{v.k3}, 4 * I{v.k4}});
    }
    case 3: {
      // The whole sum rounded once over 4 r W' H'.
      const int64_t d = 4 * v.r * v.wv * v.hv;
      const I w = I{v.wv} * v.hv;
      const I offX = 2 * w * (I{v.r} * v.i0 - 8), offY = 2 * w * (I{v.r} * v.j0 - 8);
      const I k1 = I{v.k1} * v.hv, k2 = I{v.k2} * v.wv, k3 = I{v.k3} * v.hv, k4 = I{v.k4} * v.wv;
      return Make(v, d, true, {offX + k1 + k2, 4 * k1, 4 * k2}, {offY + k3 + k4, 4 * k3, 4 * k4});
    }
    default: return GmcAffineMap{};
  }
}

}  // namespace mpeg4dec
