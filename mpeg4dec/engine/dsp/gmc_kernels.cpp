/*
 * Predicts 16x16 luma and 8x8 chroma blocks through a global warp of zero to four points, one
 * sample at a time. Each kernel supplies only the mapping from a sample's place in the plane to a
 * reference position in 1/s samples; WarpBlock walks the block, bounds each position and has
 * Sample blend four neighbouring taps. Up to three points the mapping stays in integers, with four
 * it is a quotient of doubles truncated toward zero. The luma kernels can also return the block's
 * summed displacement.
 */
#include "mpeg4dec/engine/dsp/gmc_kernels.h"

#include <algorithm>
#include <cmath>

namespace mpeg4dec {

namespace {

// Positions beyond this many 1/s samples clamp to the picture edge anyway;
// bounding them keeps every product and the displacement sums in 64 bits
// whatever the trajectory.
constexpr int64_t kPositionLimit = int64_t{1} << 40;

// A reference position in 1/s samples, measured from the plane's origin; it may lie outside the
// picture.
struct Position {
  int64_t x, y;
};

// C++ division truncates toward zero, so a negative inexact quotient is lowered by one: -7 / 4
// gives -1 and becomes -2, as the shift in Divisor does.
int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  const int64_t q = a / b;
  return a % b != 0 && a < 0 ? q - 1 : q;
}

// Division rounded down by a positive divisor fixed for a block: a shift
// when it is a power of two, as every divisor of a valid record is.
class Divisor {
 public:
  explicit Divisor(int64_t d) : d_(d) {
    // A power of two has a single bit set, so d & (d - 1) is zero; d = 16 then ends with shift_ =
    // 4. Other divisors get -1, which sends Floor and Round to FloorDiv.
    if ((d & (d - 1)) == 0)
      while ((int64_t{1} << shift_) < d) ++shift_;
    else
      shift_ = -1;
  }
  int64_t Floor(int64_t a) const { return shift_ >= 0 ? a >> shift_ : FloorDiv(a, d_); }
  // floor(a / d + 1/2): exact, as the divisions of the affine forms are.
  int64_t Round(int64_t a) const { return shift_ >= 0 ? (a + (d_ >> 1)) >> shift_ : FloorDiv(2 * a + d_, 2 * d_); }
  int64_t value() const { return d_; }

 private:
  // Kept beside the shift because Round needs half of it and Sample reads s back through value().
  // Round sends ties upward: with 4, -6 gives (-6 + 2) >> 2 = -1.
  int64_t d_;
  int shift_ = 0;
};

int64_t Bounded(int64_t v) { return std::clamp(v, -kPositionLimit, kPositionLimit); }

// The perspective quotient truncated toward zero; a zero denominator or a
// quotient past the limit gives the limit (the taps clamp to the edge).
int64_t TruncatedQuotient(double numerator, double denominator) {
  const double q = numerator / denominator;
  // 0 / 0 yields NaN, which std::clamp would pass through, and converting NaN to an integer is
  // undefined. Infinities need no such test, as the clamp below turns them into the limit.
  if (std::isnan(q)) return 0;
  return static_cast<int64_t>(std::clamp(q, -static_cast<double>(kPositionLimit), static_cast<double>(kPositionLimit)));
}

using Warp = GmcWarpValues;

// Bilinear sample at (X, Y) in 1/s sample, both taps of each direction
// clamped to 0..maxX and 0..maxY.
uint8_t Sample(const uint8_t* ref, ptrdiff_t stride, Position p, const Divisor& step, const Divisor& area,
               int32_t maxX, int32_t maxY, int32_t rounding) {
  const int64_t s = step.value();
  // Flooring keeps the fraction in 0..s-1 left of the origin as well: with s = 16, p.x = -5 gives
  // ix = -1 and fx = 11.
  const int64_t ix = step.Floor(p.x), iy = step.Floor(p.y);
  const int64_t fx = p.x - s * ix, fy = p.y - s * iy;
  // Each tap is clamped by itself, so past an edge both land on the same sample and the border
  // value repeats outward.
  const ptrdiff_t c0 = static_cast<ptrdiff_t>(std::clamp<int64_t>(ix, 0, maxX));
  const ptrdiff_t c1 = static_cast<ptrdiff_t>(std::clamp<int64_t>(ix + 1, 0, maxX));
  const ptrdiff_t r0 = static_cast<ptrdiff_t>(std::clamp<int64_t>(iy, 0, maxY)) * stride;
  const ptrdiff_t r1 = static_cast<ptrdiff_t>(std::clamp<int64_t>(iy + 1, 0, maxY)) * stride;
  // The weights of the four taps sum to s * s, hence the final division by the area. With s = 16,
  // fx = 8, fy = 0 and taps 10 and 11, top is 168 and the sum 2688; adding 128 gives 11, while
  // rounding = 1 makes it 127 and gives 10.
  const int64_t top = (s - fx) * ref[r0 + c0] + fx * ref[r0 + c1];
  const int64_t bottom = (s - fx) * ref[r1 + c0] + fx * ref[r1 + c1];
  // Non-negative: floor and truncation agree.
  return static_cast<uint8_t>(area.Floor((s - fy) * top + fy * bottom + s * s / 2 - rounding));
}

// ref is the plane's origin but dst the block's own first sample, and both step by stride. x0 and
// y0 place the block in the plane, so the map receives plane coordinates.
template <int Size, typename MapFn>
void WarpBlock(uint8_t* dst, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0, int64_t s, int32_t width,
               int32_t height, int32_t rounding, MapFn map, int64_t* sumX, int64_t* sumY) {
  // An empty dimension still gives the range 0..0, since std::clamp requires its low bound not to
  // exceed the high one.
  const int32_t maxX = std::max(width - 1, 0), maxY = std::max(height - 1, 0);
  const Divisor step(s), area(s * s);
  // Any nonzero control counts as 1, so Sample subtracts at most one.
  rounding = rounding ? 1 : 0;
  int64_t dx = 0, dy = 0;
  for (int i = 0; i < Size; ++i) {
    const int64_t y = int64_t{y0} + i;
    for (int j = 0; j < Size; ++j) {
      const int64_t x = int64_t{x0} + j;
      const Position mapped = map(x, y);
      const Position p{Bounded(mapped.x), Bounded(mapped.y)};
      dst[i * stride + j] = Sample(ref, stride, p, step, area, maxX, maxY, rounding);
      // Sums the bounded position's distance from the unwarped one, in 1/s samples. A shift of 3
      // over a 16x16 block adds up to 256 * 3 = 768; the sum is not averaged here.
      dx += p.x - s * x;
      dy += p.y - s * y;
    }
  }
  if (sumX) *sumX = dx;
  if (sumY) *sumY = dy;
}

template <typename MapFn>
void WarpLuma(uint8_t* dst, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0, const GmcParameters& g,
              int32_t rounding, int64_t* sumX, int64_t* sumY, MapFn map) {
  WarpBlock<16>(dst, ref, stride, x0, y0, Warp(g).s, g.width, g.height, rounding, map, sumX, sumY);
}

// Chroma keeps the luma subdivision s but clamps to the half-size plane, and asks for no
// displacement sums.
template <typename MapFn>
void WarpChroma(uint8_t* dst, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0, const GmcParameters& g,
                int32_t rounding, MapFn map) {
  WarpBlock<8>(dst, ref, stride, x0, y0, Warp(g).s, g.halfWidth, g.halfHeight, rounding, map, nullptr, nullptr);
}

}  // namespace

// The identity warp: every fraction is zero, so samples are copied from the same place, with edge
// samples where the block leaves the picture. The unnamed argument is unused in these kernels.
void GmcLuma0(uint8_t* dst, int32_t, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
              const GmcParameters& g, int32_t rounding, int64_t* sumX, int64_t* sumY) {
  const Warp w(g);
  WarpLuma(dst, ref, stride, x0, y0, g, rounding, sumX, sumY,
           [&](int64_t x, int64_t y) { return Position{w.s * x, w.s * y}; });
}

// A pure translation: i0 and j0 are already in 1/s samples, so the whole block shares one
// fraction.
void GmcLuma1(uint8_t* dst, int32_t, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
              const GmcParameters& g, int32_t rounding, int64_t* sumX, int64_t* sumY) {
  const Warp w(g);
  WarpLuma(dst, ref, stride, x0, y0, g, rounding, sumX, sumY,
           [&](int64_t x, int64_t y) { return Position{w.i0 + w.s * x, w.j0 + w.s * y}; });
}

void GmcLuma2(uint8_t* dst, int32_t, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
              const GmcParameters& g, int32_t rounding, int64_t* sumX, int64_t* sumY) {
  const Warp w(g);
  // Rounding happens afresh for each sample, so no error builds up along a row. With a divisor of
  // 64 and k1 = 10, x = 3 gives (30 + 32) >> 6 = 0 and x = 4 gives 72 >> 6 = 1.
  const Divisor den(w.wv * w.r);
  WarpLuma(dst, ref, stride, x0, y0, g, rounding, sumX, sumY, [&](int64_t x, int64_t y) {
    return Position{w.i0 + den.Round(w.k1 * x + w.k2 * y), w.j0 + den.Round(w.k3 * x + w.k4 * y)};
  });
}

void GmcLuma3(uint8_t* dst, int32_t, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
              const GmcParameters& g, int32_t rounding, int64_t* sumX, int64_t* sumY) {
  const Warp w(g);
  // K1 x / (r W') + K2 y / (r H') over the common denominator r W' H'.
  const Divisor den(w.r * w.wv * w.hv);
  WarpLuma(dst, ref, stride, x0, y0, g, rounding, sumX, sumY, [&](int64_t x, int64_t y) {
    return Position{w.i0 + den.Round(w.k1 * x * w.hv + w.k2 * y * w.wv),
                    w.j0 + den.Round(w.k3 * x * w.hv + w.k4 * y * w.wv)};
  });
}

void GmcLuma4(uint8_t* dst, int32_t, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
              const GmcParameters& g, int32_t rounding, int64_t* sumX, int64_t* sumY) {
  WarpLuma(dst, ref, stride, x0, y0, g, rounding, sumX, sumY, [&](int64_t x, int64_t y) {
    // The denominator varies with x and y, so no fixed Divisor can serve; both coordinates share
    // it.
    const double den = double(g.g) * double(x) + double(g.hh) * double(y) + double(g.dc);
    return Position{TruncatedQuotient(double(g.na) * double(x) + double(g.nb) * double(y) + double(g.nc), den),
                    TruncatedQuotient(double(g.nd) * double(x) + double(g.ne) * double(y) + double(g.nf), den)};
  });
}

void GmcChroma0(uint8_t* dst, int32_t, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
                const GmcParameters& g, int32_t rounding) {
  const Warp w(g);
  WarpChroma(dst, ref, stride, x0, y0, g, rounding, [&](int64_t x, int64_t y) { return Position{w.s * x, w.s * y}; });
}

void GmcChroma1(uint8_t* dst, int32_t, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
                const GmcParameters& g, int32_t rounding) {
  const Warp w(g);
  // GmcChromaMap takes its one-point offsets from the same function, which keeps the stepped form
  // and this kernel in agreement.
  const int64_t ci = GmcChromaOffset(g.i0), cj = GmcChromaOffset(g.j0);
  WarpChroma(dst, ref, stride, x0, y0, g, rounding,
             [&](int64_t x, int64_t y) { return Position{ci + w.s * x, cj + w.s * y}; });
}

void GmcChroma2(uint8_t* dst, int32_t, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
                const GmcParameters& g, int32_t rounding) {
  const Warp w(g);
  const Divisor den(4 * w.wv * w.r);
  // Over the denominator this is i0 / 2 - 4 / r: with r = 8 and i0 = 5, 2 * wv * 32 / (32 * wv) =
  // 2. Folding it into the numerator leaves a single rounding.
  const int64_t offX = 2 * w.wv * (w.r * w.i0 - 8), offY = 2 * w.wv * (w.r * w.j0 - 8);
  WarpChroma(dst, ref, stride, x0, y0, g, rounding, [&](int64_t x, int64_t y) {
    // A chroma sample's centre lies at luma position 2x + 1/2, which is (4x + 1) / 2; the
    // remaining factor of two sits in the denominator.
    const int64_t x4 = 4 * x + 1, y4 = 4 * y + 1;
    return Position{den.Round(offX + w.k1 * x4 + w.k2 * y4), den.Round(offY + w.k3 * x4 + w.k4 * y4)};
  });
}

void GmcChroma3(uint8_t* dst, int32_t, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
                const GmcParameters& g, int32_t rounding) {
  const Warp w(g);
  // One rounding of the whole sum over the common denominator 4 r W' H':
  // truncating the terms apart loses up to half a sample per term.
  const Divisor den(4 * w.r * w.wv * w.hv);
  // Carries the extra factor hv to match the larger denominator; likewise the x terms below are
  // scaled by hv and the y terms by wv.
  const int64_t offX = 2 * w.wv * w.hv * (w.r * w.i0 - 8), offY = 2 * w.wv * w.hv * (w.r * w.j0 - 8);
  WarpChroma(dst, ref, stride, x0, y0, g, rounding, [&](int64_t x, int64_t y) {
    const int64_t x4 = 4 * x + 1, y4 = 4 * y + 1;
    return Position{den.Round(offX + w.k1 * w.hv * x4 + w.k2 * w.wv * y4),
                    den.Round(offY + w.k3 * w.hv * x4 + w.k4 * w.wv * y4)};
  });
}

void GmcChroma4(uint8_t* dst, int32_t, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
                const GmcParameters& g, int32_t rounding) {
  const Warp w(g);
  const double area = 2.0 * g.e0 * double(g.width) * double(g.height);
  WarpChroma(dst, ref, stride, x0, y0, g, rounding, [&](int64_t x, int64_t y) {
    const double x4 = double(4 * x + 1), y4 = double(4 * y + 1);
    // Subtracting u in the numerator takes one off the quotient before truncation. The order
    // matters: a ratio of 0.5 becomes -0.5 and truncates to 0, whereas truncating first would give
    // -1.
    const double u = double(w.s) * (area + double(g.g) * x4 + double(g.hh) * y4);
    return Position{TruncatedQuotient(double(g.chromaNa) * x4 + double(g.chromaNb) * y4 + double(g.chromaNc) - u, u),
                    TruncatedQuotient(double(g.chromaNd) * x4 + double(g.chromaNe) * y4 + double(g.chromaNf) - u, u)};
  });
}

}  // namespace mpeg4dec
