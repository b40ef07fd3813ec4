/*
 * Fills a VOP with samples taken from a sprite at transformed positions. One route is
 * WarpLumaShape followed by WarpChroma, which map each sample through a SpriteTransform; the other
 * is WarpFast, which handles all planes itself with integer steps. Both clear the planes they
 * write first and then write only the accepted samples. Luma must come before chroma, because
 * chroma is accepted by the shape samples that the luma pass has just written into the VOP.
 */
#include "mpeg4dec/engine/sprite/sprite_warp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mpeg4dec {

namespace {

constexpr int64_t kMaxSide = int64_t{1} << 16;
constexpr double kMaxCoordinate = 1099511627776.0;  // 2^40 sixteenths

void Fill(const Plane8& plane, uint8_t value) {
  if (plane.HasSamples()) std::memset(plane.samples.data(), value, plane.rect.Area());
}

// Writes outside the plane, or to a plane without samples, are dropped, so the loops need not know
// which planes the VOP has or how far they reach.
void Put(const Plane8& plane, int64_t x, int64_t y, uint8_t value) {
  if (plane.HasSamples() && plane.rect.Contains(x, y))
    *plane.At(static_cast<int32_t>(x), static_cast<int32_t>(y)) = value;
}

int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  // Division truncates toward zero, so a negative inexact quotient is one too high: -3 / 2 is -1,
  // the floor -2.
  const int64_t q = a / b;
  return a % b != 0 && a < 0 ? q - 1 : q;
}

// Both floor and ceil of X / s inside [lo, hi).
bool TapsInside(int64_t X, int64_t s, int32_t lo, int32_t hi) {
  // With s = 4 and columns 0..7, X = 28 needs only column 7 and passes, while X = 29 also needs
  // column 8 and fails.
  const int64_t f = FloorDiv(X, s), c = X % s ? f + 1 : f;
  return f >= lo && c < hi;
}

// The sprite is opaque at (X, Y) when its shape reaches 128 there, or when
// it has no shape.
bool SpriteOpaque(const StaticSprite& sprite, int64_t X, int64_t Y, int32_t a) {
  const Plane8& shape = sprite.planes[kPlaneShape];
  return !shape.HasSamples() || shape.Interpolate(X, Y, a) >= 128;
}

// Some of the 2x2 VOP shape samples co-located with chroma (xc, yc) are
// not 0 (all of them when the VOP has no shape).
bool ChromaCovered(const PicturePlanes& vop, int64_t xc, int64_t yc) {
  const Plane8& shape = vop[kPlaneShape];
  if (!shape.HasSamples()) return true;
  for (int64_t dy = 0; dy < 2; ++dy)
    for (int64_t dx = 0; dx < 2; ++dx) {
      // Chroma (3, 1) looks at luma columns 6 and 7 of rows 2 and 3. Positions outside the shape
      // plane count as transparent.
      const int64_t x = 2 * xc + dx, y = 2 * yc + dy;
      if (shape.rect.Contains(x, y) && *shape.At(static_cast<int32_t>(x), static_cast<int32_t>(y)) != 0) return true;
    }
  return false;
}

void ClearVop(PicturePlanes& vop, uint8_t grey) {
  Fill(vop[kPlaneY], 0);
  Fill(vop[kPlaneAlpha], 0);
  Fill(vop[kPlaneShape], 0);
  Fill(vop[kPlaneU], grey);
  Fill(vop[kPlaneV], grey);
}

// a * b + c without overflow, or false.
bool MulAdd(int64_t a, int64_t b, int64_t c, int64_t& out) {
  int64_t p;
  return !__builtin_mul_overflow(a, b, &p) && !__builtin_add_overflow(p, c, &out);
}

// numerator // d rounded to the nearest, halves away from zero (d > 0).
int64_t DivideRounded(int64_t n, int64_t d) { return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d); }

// A quotient floor(numerator / den) kept as an integer part and a
// remainder in [0, den), stepped by a fixed numerator increment.
struct SteppedQuotient {
  int64_t q = 0, rem = 0, stepQ = 0, stepRem = 0, den = 1;
  SteppedQuotient(int64_t numerator, int64_t step, int64_t d) : den(d) {
    q = FloorDiv(numerator, d);
    rem = numerator - q * d;
    // Flooring the step as well keeps its remainder non-negative: a step of -5 with den 4 becomes
    // -2 and 3.
    stepQ = FloorDiv(step, d);
    stepRem = step - stepQ * d;
  }
  void Step() {
    q += stepQ;
    rem += stepRem;
    // Both remainders are below den, so their sum is below 2 * den and one subtraction restores
    // the range.
    if (rem >= den) {
      rem -= den;
      ++q;
    }
  }
};

// The largest |base + gx i + hx j| over i < columns, j < rows fits in 64
// bits (so every incremental value does).
bool NumeratorsFit(int64_t base, int64_t gx, int64_t hx, int64_t columns, int64_t rows) {
  int64_t a, b, total;
  // std::abs has no representable result for INT64_MIN, so that value is refused before it is
  // used.
  if (gx == INT64_MIN || hx == INT64_MIN || base == INT64_MIN) return false;
  // Counting full columns and rows also covers the one step the loops take past the last sample.
  return MulAdd(std::abs(gx), columns, 0, a) && MulAdd(std::abs(hx), rows, a, b) &&
         !__builtin_add_overflow(b, std::abs(base), &total) && total < (int64_t{1} << 62);
}

}  // namespace

void WarpLumaShape(const StaticSprite& sprite, PicturePlanes& vop, const SpriteTransform& transform,
                   const PictureRect& rect, int32_t a) {
  Fill(vop[kPlaneY], 0);
  Fill(vop[kPlaneAlpha], 0);
  Fill(vop[kPlaneShape], 0);
  const Plane8& luma = sprite.planes[kPlaneY];
  if (!luma.HasSamples() || !rect.Valid()) return;
  a = std::clamp(a, 0, 3);
  const int64_t s = int64_t{2} << a;
  const bool alpha = sprite.greyScaleAlpha && sprite.planes[kPlaneAlpha].HasSamples();
  for (int32_t y = rect.top; y < rect.bottom; ++y)
    for (int32_t x = rect.left; x < rect.right; ++x) {
      const SpriteTransform::Position p = transform.Map(x, y);
      // The tests run before any write, so a rejected sample keeps its cleared luma, shape and
      // alpha.
      if (!p.valid || !TapsInside(p.x, s, luma.rect.left, luma.rect.right) ||
          !TapsInside(p.y, s, luma.rect.top, luma.rect.bottom) || !SpriteOpaque(sprite, p.x, p.y, a))
        continue;
      Put(vop[kPlaneShape], x, y, 255);
      Put(vop[kPlaneY], x, y, luma.Interpolate(p.x, p.y, a));
      if (alpha) Put(vop[kPlaneAlpha], x, y, sprite.planes[kPlaneAlpha].Interpolate(p.x, p.y, a));
    }
}

void WarpChroma(const StaticSprite& sprite, PicturePlanes& vop, const SpriteTransform& transform,
                const PictureRect& chromaRect, int32_t a, uint8_t grey) {
  // Grey is what remains wherever a sample is rejected below. The shape plane is only read here,
  // so it must already hold the result of the luma pass.
  Fill(vop[kPlaneU], grey);
  Fill(vop[kPlaneV], grey);
  const Plane8& u = sprite.planes[kPlaneU];
  const Plane8& v = sprite.planes[kPlaneV];
  if (!u.HasSamples() || !v.HasSamples() || !chromaRect.Valid()) return;
  a = std::clamp(a, 0, 3);
  const int64_t s = int64_t{2} << a;
  for (int32_t y = chromaRect.top; y < chromaRect.bottom; ++y)
    for (int32_t x = chromaRect.left; x < chromaRect.right; ++x) {
      const SpriteTransform::Position p = transform.Map(x, y);
      // U's rectangle decides for V as well, which keeps the two chroma planes covering the same
      // samples.
      if (!p.valid || !TapsInside(p.x, s, u.rect.left, u.rect.right) ||
          !TapsInside(p.y, s, u.rect.top, u.rect.bottom) || !ChromaCovered(vop, x, y))
        continue;
      Put(vop[kPlaneU], x, y, u.Interpolate(p.x, p.y, a));
      Put(vop[kPlaneV], x, y, v.Interpolate(p.x, p.y, a));
    }
}

bool WarpFast(const StaticSprite& sprite, PicturePlanes& vop, const PictureRect& rect, const PictureRect& chromaRect,
              int32_t a, int n, const std::array<SpritePoint, 4>& spritePoints, uint8_t grey) {
  ClearVop(vop, grey);
  const Plane8& luma = sprite.planes[kPlaneY];
  if ((n != 2 && n != 3) || !rect.Valid() || !luma.HasSamples()) return false;
  a = std::clamp(a, 0, 3);
  // Converts between the two position units: one step of 1/s sample is r sixteenths, 8 for a = 0
  // and 1 for a = 3.
  const int64_t r = int64_t{8} >> a;  // 16 / s
  const int64_t W = rect.Width(), H = rect.Height();
  // Larger VOPs than the standard's 13-bit sizes would let the products
  // below leave 64 bits.
  if (W > kMaxSide || H > kMaxSide) return false;
  // The smallest powers of two not below the sides, for example 512 for a width of 352. The
  // gradients are taken over these lengths, which makes the divisor U a power of two.
  int64_t Wp = 1, Hp = 1;
  while (Wp < W) Wp *= 2;
  while (Hp < H) Hp *= 2;
  // Sprite coordinates in 1/16 sample, truncated; positions beyond 2^40
  // sixteenths lie outside any sprite and are refused.
  int64_t X[3], Y[3];
  // All three points are checked, so the third must be in range even when n is 2.
  for (int k = 0; k < 3; ++k) {
    const double x = 16 * spritePoints[static_cast<size_t>(k)].x, y = 16 * spritePoints[static_cast<size_t>(k)].y;
    // Written as a negated comparison so that NaN is refused too.
    if (!(std::fabs(x) < kMaxCoordinate) || !(std::fabs(y) < kMaxCoordinate)) return false;
    X[k] = static_cast<int64_t>(x);
    Y[k] = static_cast<int64_t>(y);
  }
  // Virtual points at (W', 0) and (0, H'): with sides up to 2^16 and
  // coordinates below 2^40 the products fit.
  const int64_t I1 = 16 * Wp + DivideRounded((W - Wp) * X[0] + Wp * (X[1] - 16 * W), W);
  // Extends the top edge from column W to column W' along the same line. With W = 352, W' = 512,
  // Y[0] = 0 and Y[1] = 11, the result is 512 * 11 / 352 = 16.
  const int64_t J1 = DivideRounded((W - Wp) * Y[0] + Wp * Y[1], W);
  int64_t m, gx, hx, gy, hy;
  // gx and gy are the changes in sprite x and y per VOP column, hx and hy those per row, in units
  // of 1/m of a sixteenth. Two points give only the top edge, so the row change is the column
  // change turned by a quarter.
  if (n == 2) {
    m = Wp;
    gx = I1 - X[0];
    hx = -(J1 - Y[0]);
    gy = J1 - Y[0];
    hy = I1 - X[0];
  } else {
    const int64_t I2 = DivideRounded((H - Hp) * X[0] + Hp * X[2], H);
    const int64_t J2 = 16 * Hp + DivideRounded((H - Hp) * Y[0] + Hp * (Y[2] - 16 * H), H);
    // The larger power of two is a multiple of the other, so both factors are exact: W' = 512 and
    // H' = 256 give m = 512 and factors 1 and 2.
    m = std::max(Wp, Hp);
    if (!MulAdd(I1 - X[0], m / Wp, 0, gx) || !MulAdd(I2 - X[0], m / Hp, 0, hx) ||
        !MulAdd(J1 - Y[0], m / Wp, 0, gy) || !MulAdd(J2 - Y[0], m / Hp, 0, hy))
      return false;
  }
  // Positions are counted from the sprite's own left and top edges until the loops add those back.
  const int64_t Dx = X[0] - 16 * int64_t{luma.rect.left}, Dy = Y[0] - 16 * int64_t{luma.rect.top};
  // Dividing a numerator by U turns 1/m of a sixteenth into 1/s sample.
  const int64_t U = m * r;
  int64_t baseX, baseY;
  // r * m / 2 is half of U, so the floor division in the loops rounds to the nearest position.
  if (!MulAdd(m, Dx, r * m / 2, baseX) || !MulAdd(m, Dy, r * m / 2, baseY)) return false;
  // The stepping below has no overflow checks of its own and relies on this one.
  if (!NumeratorsFit(baseX, gx, hx, W, H) || !NumeratorsFit(baseY, gy, hy, W, H)) return false;

  const int64_t spriteWidth = luma.rect.Width(), spriteHeight = luma.rect.Height();
  const int64_t s = int64_t{2} << a;
  // Upper limits in 1/s sample, the unit of px.q. A width of 100 with a = 0 gives 67 * 2 = 134, so
  // columns are accepted from 32 to 134, samples 16 to 67. A sprite too small for the band yields
  // no luma at all.
  const int64_t maxX = (spriteWidth - 33) << (a + 1), maxY = (spriteHeight - 33) << (a + 1);
  const bool alpha = sprite.greyScaleAlpha && sprite.planes[kPlaneAlpha].HasSamples();
  SteppedQuotient rowX(baseX, hx, U), rowY(baseY, hy, U);
  for (int64_t j = 0; j < H; ++j, rowX.Step(), rowY.Step()) {
    // The quotient and remainder rebuild the exact numerator at the row's start, so no rounding
    // error builds up from row to row.
    SteppedQuotient px(rowX.q * U + rowX.rem, gx, U), py(rowY.q * U + rowY.rem, gy, U);
    for (int64_t i = 0; i < W; ++i, px.Step(), py.Step()) {
      if (px.q <= 31 || py.q <= 31 || px.q > maxX || py.q > maxY) continue;
      const int64_t sx = px.q + s * luma.rect.left, sy = py.q + s * luma.rect.top;
      if (!SpriteOpaque(sprite, sx, sy, a)) continue;
      const int64_t x = rect.left + i, y = rect.top + j;
      Put(vop[kPlaneShape], x, y, 255);
      Put(vop[kPlaneY], x, y, luma.Interpolate(sx, sy, a));
      if (alpha) Put(vop[kPlaneAlpha], x, y, sprite.planes[kPlaneAlpha].Interpolate(sx, sy, a));
    }
  }

  const Plane8& cu = sprite.planes[kPlaneU];
  const Plane8& cv = sprite.planes[kPlaneV];
  // A missing chroma plane or rectangle still counts as success, and the VOP's chroma stays grey.
  if (!chromaRect.Valid() || !cu.HasSamples() || !cv.HasSamples()) return true;
  const int64_t Wc = chromaRect.Width(), Hc = chromaRect.Height();
  int64_t cBaseX, cBaseY, cgx, chx, cgy, chy;
  // A chroma sample sits in the middle of its 2x2 luma samples, at (2 ic + 1/2, 2 jc + 1/2). Over
  // the denominator 4U, those halves contribute gx + hx and each chroma step contributes 4 gx or 4
  // hx. The -8 is half a luma sample in sixteenths, and 2 * m * r is half of 4U, for rounding. Dx
  // and Dy come from the luma rectangle, so the sprite's chroma rectangle must start at half its
  // coordinates.
  if (!MulAdd(2 * m, Dx + r - 8, gx + hx, cBaseX) || !MulAdd(2 * m, Dy + r - 8, gy + hy, cBaseY) ||
      !MulAdd(4, gx, 0, cgx) || !MulAdd(4, hx, 0, chx) || !MulAdd(4, gy, 0, cgy) || !MulAdd(4, hy, 0, chy) ||
      !NumeratorsFit(cBaseX, cgx, chx, Wc, Hc) || !NumeratorsFit(cBaseY, cgy, chy, Wc, Hc))
    return false;
  const int64_t maxXc = (cu.rect.Width() - 17) << (a + 1), maxYc = (cu.rect.Height() - 17) << (a + 1);
  SteppedQuotient rowXc(cBaseX, chx, 4 * U), rowYc(cBaseY, chy, 4 * U);
  for (int64_t jc = 0; jc < Hc; ++jc, rowXc.Step(), rowYc.Step()) {
    SteppedQuotient px(rowXc.q * 4 * U + rowXc.rem, cgx, 4 * U), py(rowYc.q * 4 * U + rowYc.rem, cgy, 4 * U);
    for (int64_t ic = 0; ic < Wc; ++ic, px.Step(), py.Step()) {
      const int64_t x = chromaRect.left + ic, y = chromaRect.top + jc;
      // ChromaCovered reads the shape written by the luma loop, which must therefore have finished
      // for the whole VOP.
      if (px.q <= 15 || py.q <= 15 || px.q > maxXc || py.q > maxYc || !ChromaCovered(vop, x, y)) continue;
      const int64_t sx = px.q + s * cu.rect.left, sy = py.q + s * cu.rect.top;
      Put(vop[kPlaneU], x, y, cu.Interpolate(sx, sy, a));
      Put(vop[kPlaneV], x, y, cv.Interpolate(sx, sy, a));
    }
  }
  return true;
}

}  // namespace mpeg4dec
