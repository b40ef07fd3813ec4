#pragma once
// The per-VOP values the global-motion kernels read, derived from the
// sprite trajectory of an S-VOP header. Positions are in 1/s sample.

#include <algorithm>
#include <cstdint>

namespace mpeg4dec {

struct GmcParameters {
  int32_t points = 0;  // warping points 0..4: selects the kernel pair
  // s = 2^(warping accuracy + 1) subdivisions per sample (2, 4, 8 or 16);
  // r = 16 / s.
  int32_t s = 0, r = 0;
  // Virtual width and height W' = 2^alpha >= width, H' = 2^beta >= height,
  // and the luma and chroma picture sizes the taps are clamped to.
  int32_t widthPow2 = 0, heightPow2 = 0, width = 0, height = 0;
  int32_t halfWidth = 0, halfHeight = 0;
  int32_t accuracyShift = 0, log2WidthPow2 = 0, log2HeightPow2 = 0;
  // Warped position of the picture origin (i0', j0').
  int32_t i0 = 0, j0 = 0;
  // Affine coefficients of two and three points.
  int32_t k1 = 0, k2 = 0, k3 = 0, k4 = 0;
  // Perspective coefficients of four points: den = g x + hh y + dc for luma,
  // e0 enters the chroma denominator; the horizontal numerator is
  // na x + nb y + nc, the vertical nd x + ne y + nf.
  int32_t g = 0, hh = 0, e0 = 0;
  int32_t na = 0, nb = 0, nc = 0, nd = 0, ne = 0, nf = 0, dc = 0;
  // The chroma perspective numerators' coefficients: 2 na, 2 nb, 4 nc,
  // 2 nd, 2 ne, 4 nf.
  int32_t chromaNa = 0, chromaNb = 0, chromaNc = 0, chromaNd = 0, chromaNe = 0, chromaNf = 0;
};

// The chroma perspective coefficients from the luma ones.
inline void DeriveChromaPerspective(GmcParameters& g) {
  g.chromaNa = 2 * g.na;
  g.chromaNb = 2 * g.nb;
  g.chromaNc = 4 * g.nc;
  g.chromaNd = 2 * g.nd;
  g.chromaNe = 2 * g.ne;
  g.chromaNf = 4 * g.nf;
}

// The record's values as the kernels compute with them, kept to ranges
// where the arithmetic is defined (the header parser only fills valid
// ones). Virtual sizes are powers of two covering a picture of at most 2^13
// samples; larger ones only come from a broken record.
struct GmcWarpValues {
  static constexpr int32_t kMaxVirtualSize = 1 << 16;
  int64_t s, r, wv, hv, i0, j0, k1, k2, k3, k4;
  explicit GmcWarpValues(const GmcParameters& g)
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

}  // namespace mpeg4dec
