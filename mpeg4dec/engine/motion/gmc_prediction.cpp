// Global motion compensation of the macroblocks of S-VOPs: the warped
// prediction from the reference, and the vector a warped macroblock leaves
// for its neighbours' prediction and for direct mode.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec {

namespace {

// Interim plain kernels (luma and chroma, 0 to 3 points) until the kernel
// table carries its own.
int64_t RoundHalfUp(double q) { return static_cast<int64_t>(std::floor(q + 0.5)); }

uint8_t Bilinear(const uint8_t* ref, ptrdiff_t stride, int32_t width, int32_t height, int64_t x, int64_t y,
                 int32_t s, int32_t rounding) {
  const int64_t ix = static_cast<int64_t>(std::floor(static_cast<double>(x) / s));
  const int64_t iy = static_cast<int64_t>(std::floor(static_cast<double>(y) / s));
  const int64_t fx = x - s * ix, fy = y - s * iy;
  auto clampX = [&](int64_t v) { return v < 0 ? 0 : v >= width ? width - 1 : v; };
  auto clampY = [&](int64_t v) { return v < 0 ? 0 : v >= height ? height - 1 : v; };
  const int64_t x0 = clampX(ix), x1 = clampX(ix + 1), y0 = clampY(iy), y1 = clampY(iy + 1);
  const int64_t p00 = ref[y0 * stride + x0], p01 = ref[y0 * stride + x1];
  const int64_t p10 = ref[y1 * stride + x0], p11 = ref[y1 * stride + x1];
  const int64_t v = ((s - fy) * ((s - fx) * p00 + fx * p01) + fy * ((s - fx) * p10 + fx * p11) + s * s / 2 - rounding) /
                    (s * s);
  return static_cast<uint8_t>(v);
}

void InterimLuma(uint8_t* dst, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0, const GmcParameters& g,
                 int32_t rounding, int32_t& sumX, int32_t& sumY) {
  const int32_t s = g.s, r = g.r;
  const double wr = static_cast<double>(g.widthPow2) * r, hr = static_cast<double>(g.heightPow2) * r;
  int64_t sx = 0, sy = 0;
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j) {
      const int64_t x = x0 + j, y = y0 + i;
      int64_t X = s * x, Y = s * y;
      if (g.points == 1) {
        X += g.i0;
        Y += g.j0;
      } else if (g.points == 2) {
        X = g.i0 + RoundHalfUp(static_cast<double>(int64_t{g.k1} * x + int64_t{g.k2} * y) / wr);
        Y = g.j0 + RoundHalfUp(static_cast<double>(int64_t{g.k3} * x + int64_t{g.k4} * y) / wr);
      } else if (g.points == 3) {
        X = g.i0 + RoundHalfUp(static_cast<double>(int64_t{g.k1} * x) / wr + static_cast<double>(int64_t{g.k2} * y) / hr);
        Y = g.j0 + RoundHalfUp(static_cast<double>(int64_t{g.k3} * x) / wr + static_cast<double>(int64_t{g.k4} * y) / hr);
      }
      dst[i * stride + j] = Bilinear(ref, stride, g.width, g.height, X, Y, s, rounding);
      sx += X - s * x;
      sy += Y - s * y;
    }
  sumX = static_cast<int32_t>(sx);
  sumY = static_cast<int32_t>(sy);
}

void InterimChroma(uint8_t* dst, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0, const GmcParameters& g,
                   int32_t rounding) {
  const int64_t s = g.s, r = g.r, wv = g.widthPow2, hv = g.heightPow2;
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      const int64_t x = x0 + j, y = y0 + i, x4 = 4 * x + 1, y4 = 4 * y + 1;
      int64_t X = s * x, Y = s * y;
      if (g.points == 1) {
        X += (g.i0 >> 1) | (g.i0 & 1);
        Y += (g.j0 >> 1) | (g.j0 & 1);
      } else if (g.points == 2) {
        const double d = 4.0 * static_cast<double>(wv * r);
        X = RoundHalfUp(static_cast<double>(2 * wv * (r * g.i0 - 8) + g.k1 * x4 + g.k2 * y4) / d);
        Y = RoundHalfUp(static_cast<double>(2 * wv * (r * g.j0 - 8) + g.k3 * x4 + g.k4 * y4) / d);
      } else if (g.points == 3) {
        const double d = 4.0 * static_cast<double>(wv * hv * r);
        X = RoundHalfUp(static_cast<double>(2 * wv * hv * (r * g.i0 - 8) + g.k1 * hv * x4 + g.k2 * wv * y4) / d);
        Y = RoundHalfUp(static_cast<double>(2 * wv * hv * (r * g.j0 - 8) + g.k3 * hv * x4 + g.k4 * wv * y4) / d);
      }
      dst[i * stride + j] = Bilinear(ref, stride, g.halfWidth, g.halfHeight, X, Y, static_cast<int32_t>(s), rounding);
    }
}

// The vector of a warped macroblock from the sum of its 256 displacements
// (1/s sample): their average in vector units, rounded half away from zero.
// Truncating by 256 first changes nothing: floor(floor(a / 256) / s + 1/2)
// is floor(a / (256 s) + 1/2) for whole s.
int32_t AverageDisplacement(int32_t sum, bool quarterSample, int32_t s) {
  const int64_t scaled = int64_t{sum} * (quarterSample ? 4 : 2) / 256;
  const int64_t magnitude = (std::abs(scaled) + s / 2) / s;
  return static_cast<int32_t>(scaled < 0 ? -magnitude : magnitude);
}

}  // namespace

void VopDecoder::PredictGmcMacroblock(MbVectorSet& vectors, int col, int row) {
  const GmcParameters& g = h_->vop.gmc;
  const ptrdiff_t ls = current_->Stride(kPlaneY), cs = current_->Stride(kPlaneU);
  int32_t sumX = 0, sumY = 0;
  InterimLuma(current_->Origin(kPlaneY) + 16 * (row * ls + col), reference_->Origin(kPlaneY), ls, 16 * col, 16 * row, g,
              rounding_, sumX, sumY);
  for (int plane : {kPlaneU, kPlaneV})
    InterimChroma(current_->Origin(plane) + 8 * (row * cs + col), reference_->Origin(plane), cs, 8 * col, 8 * row, g,
                  rounding_);
  const int32_t x = AverageDisplacement(sumX, quarterSample_, g.s);
  const int32_t y = AverageDisplacement(sumY, quarterSample_, g.s);
  // Limited to the vector range, not wrapped: a warp beyond the range still
  // points the neighbours' predictions the way the picture moves.
  auto limit = [&](int32_t v) { return std::clamp(v, -forward_.range, forward_.range - 1); };
  vectors.fill(MotionVector{limit(x), limit(y)});
}

void VopDecoder::AddResidualInPicture(int col, int row) {
  const ptrdiff_t ls = current_->Stride(kPlaneY), cs = current_->Stride(kPlaneU);
  uint8_t* y = current_->Origin(kPlaneY) + 16 * (row * ls + col);
  uint8_t* u = current_->Origin(kPlaneU) + 8 * (row * cs + col);
  uint8_t* v = current_->Origin(kPlaneV) + 8 * (row * cs + col);
  for (int r = 0; r < 16; ++r) std::memcpy(predictionY_.data() + 16 * r, y + r * ls, 16);
  for (int r = 0; r < 8; ++r) {
    std::memcpy(predictionU_.data() + 8 * r, u + r * cs, 8);
    std::memcpy(predictionV_.data() + 8 * r, v + r * cs, 8);
  }
  dsp_.addResidualMacroblock(y, u, v, predictionY_.data(), residualY_.data(), predictionU_.data(), residualU_.data(),
                             predictionV_.data(), residualV_.data(), ls, cs);
}

}  // namespace mpeg4dec
