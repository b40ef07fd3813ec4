// The global-motion kernels of zero to three points, fast: a block whose
// taps all lie in the picture has its positions stepped along each row from
// the warp's affine form (gmc_affine.h) and is sampled without clamping,
// eight samples at a time on SSE2 (each tap pair read as one 16-bit word,
// the two bilinear stages as multiply-adds; eight left taps in a row come
// with two loads per tap row); any other block, and every
// four-point warp, goes to the plain kernel, which evaluates each sample in
// full. Results equal the plain kernels'.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "mpeg4dec/engine/dsp/gmc_affine.h"
#include "mpeg4dec/engine/dsp/gmc_kernels.h"

namespace mpeg4dec {

namespace {

// How the stepped form serves the Size x Size block at (x0, y0) of a plane
// of width x height: not at all (the plain kernel does), with every tap
// clamped into the plane (blocks at and near the border), or without
// clamping (every tap inside). The positions are monotone in x and y, so
// the corners bound them.
enum class BlockFit { Plain, Clamped, Inside };

template <int Size>
BlockFit FitOf(const GmcAffineMap& m, int32_t x0, int32_t y0, int32_t width, int32_t height) {
  // The row's fractions stay below 2^31 for divisors up to 2^27; rows and
  // columns go into 16-bit halves.
  if (width < 2 || height < 2 || m.shift > 27 || width >= 32768 || height >= 32768) return BlockFit::Plain;
  int64_t minX = INT64_MAX, maxX = INT64_MIN, minY = INT64_MAX, maxY = INT64_MIN;
  for (int64_t y : {int64_t{y0}, int64_t{y0} + Size - 1})
    for (int64_t x : {int64_t{x0}, int64_t{x0} + Size - 1}) {
      const int64_t px = m.x.At(x, y) >> m.shift, py = m.y.At(x, y) >> m.shift;
      minX = std::min(minX, px), maxX = std::max(maxX, px);
      minY = std::min(minY, py), maxY = std::max(maxY, py);
    }
  const int a = m.accuracyShift;
  if ((minX >> a) >= 0 && (maxX >> a) + 1 <= width - 1 && (minY >> a) >= 0 && (maxY >> a) + 1 <= height - 1)
    return BlockFit::Inside;
  // Positions within 2^24 (1/s sample) keep the stepped rows, their 16-bit
  // taps before clamping and the 32-bit lane sums of the positions exact.
  constexpr int64_t kLimit = int64_t{1} << 24;
  if (minX >= -kLimit && maxX <= kLimit && minY >= -kLimit && maxY <= kLimit) return BlockFit::Clamped;
  return BlockFit::Plain;
}

// The tap pairs of eight samples, each a 16-bit word with the left tap in
// the low byte, for the upper and the lower row: sample by sample from the
// offsets of their left upper taps.
inline void GatherPairs(const uint8_t* ref, ptrdiff_t stride, const int32_t* offsets, __m128i& top, __m128i& bottom) {
  auto pair = [&](ptrdiff_t offset) {
    uint16_t word;  // the left tap in the low byte, the right one above it
    std::memcpy(&word, ref + offset, 2);
    return static_cast<int>(word);
  };
  top = bottom = _mm_setzero_si128();
  top = _mm_insert_epi16(top, pair(offsets[0]), 0), bottom = _mm_insert_epi16(bottom, pair(offsets[0] + stride), 0);
  top = _mm_insert_epi16(top, pair(offsets[1]), 1), bottom = _mm_insert_epi16(bottom, pair(offsets[1] + stride), 1);
  top = _mm_insert_epi16(top, pair(offsets[2]), 2), bottom = _mm_insert_epi16(bottom, pair(offsets[2] + stride), 2);
  top = _mm_insert_epi16(top, pair(offsets[3]), 3), bottom = _mm_insert_epi16(bottom, pair(offsets[3] + stride), 3);
  top = _mm_insert_epi16(top, pair(offsets[4]), 4), bottom = _mm_insert_epi16(bottom, pair(offsets[4] + stride), 4);
  top = _mm_insert_epi16(top, pair(offsets[5]), 5), bottom = _mm_insert_epi16(bottom, pair(offsets[5] + stride), 5);
  top = _mm_insert_epi16(top, pair(offsets[6]), 6), bottom = _mm_insert_epi16(bottom, pair(offsets[6] + stride), 6);
  top = _mm_insert_epi16(top, pair(offsets[7]), 7), bottom = _mm_insert_epi16(bottom, pair(offsets[7] + stride), 7);
}

// The same pairs when the eight left taps follow each other from `first`
// (the usual case of a warp near a translation): two loads per row, the
// second one sample on, give every pair at once. The bytes read are the
// ones GatherPairs reads.
inline void LoadPairs(const uint8_t* ref, ptrdiff_t stride, int32_t first, __m128i& top, __m128i& bottom) {
  const uint8_t* upper = ref + first;
  const uint8_t* lower = upper + stride;
  top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper)),
                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper + 1)));
  bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower)),
                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower + 1)));
}

// The tap pairs of eight samples at positions X and Y (1/s sample, samples
// 0-3 and 4-7) with every tap clamped into 0..maxX and 0..maxY (16-bit
// lanes), as the plain kernels clamp them.
inline void ClampedPairs(const uint8_t* ref, const __m128i* X, const __m128i* Y, __m128i accuracy, __m128i maxX,
                         __m128i maxY, __m128i strideAndOne, __m128i& top, __m128i& bottom) {
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
  // Saturating to 16 bits before clamping keeps every clamped tap.
  const __m128i ix = _mm_packs_epi32(_mm_sra_epi32(X[0], accuracy), _mm_sra_epi32(X[1], accuracy));
  const __m128i iy = _mm_packs_epi32(_mm_sra_epi32(Y[0], accuracy), _mm_sra_epi32(Y[1], accuracy));
  auto clamp = [&](__m128i v, __m128i high) { return _mm_min_epi16(_mm_max_epi16(v, zero), high); };
  const __m128i c0 = clamp(ix, maxX), c1 = clamp(_mm_adds_epi16(ix, one), maxX);
  const __m128i r0 = clamp(iy, maxY), r1 = clamp(_mm_adds_epi16(iy, one), maxY);
  alignas(16) int32_t taps[4][8];  // upper left, upper right, lower left, lower right
  const __m128i rows[2] = {r0, r1}, columns[2] = {c0, c1};
  for (int t = 0; t < 4; ++t) {
    const __m128i r = rows[t >> 1], c = columns[t & 1];
    _mm_store_si128(reinterpret_cast<__m128i*>(taps[t]), _mm_madd_epi16(_mm_unpacklo_epi16(r, c), strideAndOne));
    _mm_store_si128(reinterpret_cast<__m128i*>(taps[t] + 4), _mm_madd_epi16(_mm_unpackhi_epi16(r, c), strideAndOne));
  }
  alignas(16) uint16_t upper[8], lower[8];
  for (int k = 0; k < 8; ++k) {
    upper[k] = static_cast<uint16_t>(ref[taps[0][k]] | ref[taps[1][k]] << 8);
    lower[k] = static_cast<uint16_t>(ref[taps[2][k]] | ref[taps[3][k]] << 8);
  }
  top = _mm_load_si128(reinterpret_cast<const __m128i*>(upper));
  bottom = _mm_load_si128(reinterpret_cast<const __m128i*>(lower));
}

// Eight samples from their tap pairs and their weight pairs, (s - fx | fx
// << 16) and (s - fy | fy << 16) for samples 0-3 and 4-7; stored at dst.
inline void BlendEight(uint8_t* dst, __m128i top, __m128i bottom, __m128i wx0, __m128i wx1, __m128i wy0, __m128i wy1,
                       __m128i bias, __m128i areaShift) {
  const __m128i zero = _mm_setzero_si128();
  // Horizontal stage: (s - fx) left + fx right, at most 255 s.
  const __m128i upper = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(top, zero), wx0),
                                        _mm_madd_epi16(_mm_unpackhi_epi8(top, zero), wx1));
  const __m128i lower = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(bottom, zero), wx0),
                                        _mm_madd_epi16(_mm_unpackhi_epi8(bottom, zero), wx1));
  // Vertical stage: (s - fy) upper + fy lower, rounded, over s^2.
  const __m128i v0 = _mm_srl_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(upper, lower), wy0), bias), areaShift);
  const __m128i v1 = _mm_srl_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(upper, lower), wy1), bias), areaShift);
  const __m128i words = _mm_packs_epi32(v0, v1);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(words, words));
}

// One axis of the positions along a row, in 32-bit lanes: position j of a
// row whose form starts at n0 is floor(n0 / D) + j floor(ax / D) +
// floor((n0 mod D + j (ax mod D)) / D), the last sum below 2^31 while
// D <= 2^27.
template <int Size>
struct AxisSteps {
  alignas(16) int32_t whole[Size], part[Size];
  AxisSteps(int64_t step, int shift) {
    const int64_t mask = (int64_t{1} << shift) - 1;
    for (int j = 0; j < Size; ++j) {
      whole[j] = static_cast<int32_t>(j * (step >> shift));
      part[j] = static_cast<int32_t>(j * (step & mask));
    }
  }
  // Positions k..k+3 of the row starting at n0.
  __m128i At(int k, int64_t n0, int shift, __m128i shiftCount) const {
    const int64_t mask = (int64_t{1} << shift) - 1;
    const __m128i base = _mm_set1_epi32(static_cast<int32_t>(n0 >> shift));
    const __m128i rest = _mm_set1_epi32(static_cast<int32_t>(n0 & mask));
    const __m128i fraction = _mm_add_epi32(rest, _mm_load_si128(reinterpret_cast<const __m128i*>(part + k)));
    return _mm_add_epi32(_mm_add_epi32(base, _mm_load_si128(reinterpret_cast<const __m128i*>(whole + k))),
                         _mm_srl_epi32(fraction, shiftCount));
  }
};

// A block the stepped form serves: per row its positions, four at a time,
// then eight samples a time from their tap words, clamped into the plane
// of width x height when `Clamped`. Returns the sums of the positions (1/s
// units).
template <int Size, bool Clamped>
void WarpStepped(uint8_t* dst, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0, const GmcAffineMap& m,
                 int32_t width, int32_t height, int32_t rounding, int64_t& sumX, int64_t& sumY) {
  const int a = m.accuracyShift;
  const __m128i s = _mm_set1_epi32(1 << a), fraction = _mm_set1_epi32((1 << a) - 1);
  const __m128i accuracy = _mm_cvtsi32_si128(a), shiftCount = _mm_cvtsi32_si128(m.shift);
  const __m128i bias = _mm_set1_epi32((1 << (2 * a)) / 2 - (rounding ? 1 : 0));
  const __m128i areaShift = _mm_cvtsi32_si128(2 * a);
  // Row offset and column in one multiply-add: (row, column) . (stride, 1).
  const __m128i strideAndOne = _mm_set1_epi32(static_cast<int32_t>(stride) | 1 << 16);
  const AxisSteps<Size> stepsX(m.x.ax, m.shift), stepsY(m.y.ax, m.shift);
  const __m128i maxX = _mm_set1_epi16(static_cast<int16_t>(width - 1));
  const __m128i maxY = _mm_set1_epi16(static_cast<int16_t>(height - 1));
  __m128i totalX = _mm_setzero_si128(), totalY = _mm_setzero_si128();
  for (int i = 0; i < Size; ++i, dst += stride) {
    const int64_t nx = m.x.At(x0, int64_t{y0} + i), ny = m.y.At(x0, int64_t{y0} + i);
    for (int j = 0; j < Size; j += 8) {
      alignas(16) int32_t offsets[8];
      __m128i wx[2], wy[2], offset[2], X[2], Y[2];
      for (int half = 0; half < 2; ++half) {
        X[half] = stepsX.At(j + 4 * half, nx, m.shift, shiftCount);
        Y[half] = stepsY.At(j + 4 * half, ny, m.shift, shiftCount);
        totalX = _mm_add_epi32(totalX, X[half]);
        totalY = _mm_add_epi32(totalY, Y[half]);
        const __m128i fx = _mm_and_si128(X[half], fraction), fy = _mm_and_si128(Y[half], fraction);
        const __m128i rowColumn =
            _mm_or_si128(_mm_sra_epi32(Y[half], accuracy), _mm_slli_epi32(_mm_sra_epi32(X[half], accuracy), 16));
        offset[half] = _mm_madd_epi16(rowColumn, strideAndOne);
        // Multiply-add pairs: s - f for the left (upper) tap, f for the right (lower).
        wx[half] = _mm_or_si128(_mm_sub_epi32(s, fx), _mm_slli_epi32(fx, 16));
        wy[half] = _mm_or_si128(_mm_sub_epi32(s, fy), _mm_slli_epi32(fy, 16));
      }
      __m128i top, bottom;
      if constexpr (Clamped) {
        ClampedPairs(ref, X, Y, accuracy, maxX, maxY, strideAndOne, top, bottom);
        BlendEight(dst + j, top, bottom, wx[0], wx[1], wy[0], wy[1], bias, areaShift);
        continue;
      }
      // Left taps one after another: offsets less the first are 0..7.
      const __m128i first = _mm_shuffle_epi32(offset[0], 0);
      const __m128i steps = _mm_and_si128(_mm_cmpeq_epi32(_mm_sub_epi32(offset[0], first), _mm_setr_epi32(0, 1, 2, 3)),
                                          _mm_cmpeq_epi32(_mm_sub_epi32(offset[1], first), _mm_setr_epi32(4, 5, 6, 7)));
      if (_mm_movemask_epi8(steps) == 0xFFFF) {
        LoadPairs(ref, stride, _mm_cvtsi128_si32(offset[0]), top, bottom);
      } else {
        _mm_store_si128(reinterpret_cast<__m128i*>(offsets), offset[0]);
        _mm_store_si128(reinterpret_cast<__m128i*>(offsets + 4), offset[1]);
        GatherPairs(ref, stride, offsets, top, bottom);
      }
      BlendEight(dst + j, top, bottom, wx[0], wx[1], wy[0], wy[1], bias, areaShift);
    }
  }
  alignas(16) int32_t lanes[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), totalX);
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 4), totalY);
  sumX = int64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
  sumY = int64_t{lanes[4]} + lanes[5] + lanes[6] + lanes[7];
}

// The sum of the x (or y) of a Size x Size block from x0 on, times s: what
// the positions' sum loses to become the displacements' sum.
template <int Size>
int64_t PlaceSum(int32_t first, int32_t s) {
  return int64_t{s} * Size * (int64_t{Size} * first + Size * (Size - 1) / 2);
}

template <int Points>
void Luma(uint8_t* dst, int32_t width16, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
          const GmcParameters& g, int32_t rounding, int64_t* sumX, int64_t* sumY) {
  const GmcAffineMap m = GmcLumaMap(g);
  const BlockFit fit = m.valid ? FitOf<16>(m, x0, y0, g.width, g.height) : BlockFit::Plain;
  if (fit == BlockFit::Plain) {
    kGmcLumaKernels[Points](dst, width16, ref, stride, x0, y0, g, rounding, sumX, sumY);
    return;
  }
  int64_t totalX = 0, totalY = 0;
  if (fit == BlockFit::Inside)
    WarpStepped<16, false>(dst, ref, stride, x0, y0, m, g.width, g.height, rounding, totalX, totalY);
  else
    WarpStepped<16, true>(dst, ref, stride, x0, y0, m, g.width, g.height, rounding, totalX, totalY);
  const int32_t s = 1 << m.accuracyShift;
  if (sumX) *sumX = totalX - PlaceSum<16>(x0, s);
  if (sumY) *sumY = totalY - PlaceSum<16>(y0, s);
}

template <int Points>
void Chroma(uint8_t* dst, int32_t width8, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
            const GmcParameters& g, int32_t rounding) {
  const GmcAffineMap m = GmcChromaMap(g);
  const BlockFit fit = m.valid ? FitOf<8>(m, x0, y0, g.halfWidth, g.halfHeight) : BlockFit::Plain;
  if (fit == BlockFit::Plain) {
    kGmcChromaKernels[Points](dst, width8, ref, stride, x0, y0, g, rounding);
    return;
  }
  int64_t totalX = 0, totalY = 0;
  if (fit == BlockFit::Inside)
    WarpStepped<8, false>(dst, ref, stride, x0, y0, m, g.halfWidth, g.halfHeight, rounding, totalX, totalY);
  else
    WarpStepped<8, true>(dst, ref, stride, x0, y0, m, g.halfWidth, g.halfHeight, rounding, totalX, totalY);
}

}  // namespace

void GmcLuma0Sse2(uint8_t* dst, int32_t w, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
                  const GmcParameters& g, int32_t rounding, int64_t* sumX, int64_t* sumY) {
  Luma<0>(dst, w, ref, stride, x0, y0, g, rounding, sumX, sumY);
}
void GmcLuma1Sse2(uint8_t* dst, int32_t w, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
                  const GmcParameters& g, int32_t rounding, int64_t* sumX, int64_t* sumY) {
  Luma<1>(dst, w, ref, stride, x0, y0, g, rounding, sumX, sumY);
}
void GmcLuma2Sse2(uint8_t* dst, int32_t w, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
                  const GmcParameters& g, int32_t rounding, int64_t* sumX, int64_t* sumY) {
  Luma<2>(dst, w, ref, stride, x0, y0, g, rounding, sumX, sumY);
}
void GmcLuma3Sse2(uint8_t* dst, int32_t w, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
                  const GmcParameters& g, int32_t rounding, int64_t* sumX, int64_t* sumY) {
  Luma<3>(dst, w, ref, stride, x0, y0, g, rounding, sumX, sumY);
}
void GmcChroma0Sse2(uint8_t* dst, int32_t w, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
                    const GmcParameters& g, int32_t rounding) {
  Chroma<0>(dst, w, ref, stride, x0, y0, g, rounding);
}
void GmcChroma1Sse2(uint8_t* dst, int32_t w, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
                    const GmcParameters& g, int32_t rounding) {
  Chroma<1>(dst, w, ref, stride, x0, y0, g, rounding);
}
void GmcChroma2Sse2(uint8_t* dst, int32_t w, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
                    const GmcParameters& g, int32_t rounding) {
  Chroma<2>(dst, w, ref, stride, x0, y0, g, rounding);
}
void GmcChroma3Sse2(uint8_t* dst, int32_t w, const uint8_t* ref, ptrdiff_t stride, int32_t x0, int32_t y0,
                    const GmcParameters& g, int32_t rounding) {
  Chroma<3>(dst, w, ref, stride, x0, y0, g, rounding);
}

}  // namespace mpeg4dec
