#pragma once
// The half-sample interpolations on SSE2 as inline templates, for the block
// members and the field macroblock member alike: every case on bytes, the
// averages corrected by their odd bits.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "mpeg4dec/engine/dsp/x86/sse2_rows.h"

namespace mpeg4dec::sse2 {

// The diagonal (a + b + c + d + 2 - rc) >> 2 on bytes, from the rounded-up
// averages t of a, b and u of c, d with their odd bits (a ^ b, c ^ d):
// avg(t, u) is one too high where t + u is odd and either pair's sum was
// odd (rc 0), or where t + u is odd or both pairs' sums were (rc 1).
struct PairAverage {
  __m128i mean, odd;
};
inline PairAverage PairAverageOf(__m128i a, __m128i b) { return {_mm_avg_epu8(a, b), _mm_xor_si128(a, b)}; }
template <int Rc>
inline __m128i Diagonal(const PairAverage& above, const PairAverage& below) {
  const __m128i parity = _mm_xor_si128(above.mean, below.mean);
  const __m128i high = Rc == 0 ? _mm_and_si128(parity, _mm_or_si128(above.odd, below.odd))
                               : _mm_or_si128(parity, _mm_and_si128(above.odd, below.odd));
  return _mm_sub_epi8(_mm_avg_epu8(above.mean, below.mean), _mm_and_si128(high, _mm_set1_epi8(1)));
}
// `rows` diagonal rows; pairOf(y) gives the pair averages of source row y,
// store(y, v) writes output row y.
template <int Rc, typename PairOf, typename Store>
[[gnu::always_inline]] inline void DiagonalRows(int rows, PairOf pairOf, Store store) {
  PairAverage above = pairOf(0);
  for (int y = 0; y < rows; ++y) {
    const PairAverage below = pairOf(y + 1);
    store(y, Diagonal<Rc>(above, below));
    above = below;
  }
}

// One interpolation over `rows` rows of `Width` samples; r is the ready
// rounding value (1 - rc, or 2 - rc for the diagonal). A nonzero FixedRows
// replaces `rows`, so the loops unroll. Always inline: the members that
// dispatch on the case themselves must not pay a call for it.
template <int Width, int kInterpolation, int FixedRows = 0>
[[gnu::always_inline]] inline void InterpolateRows(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src,
                                                   ptrdiff_t srcPitch, int rows, int32_t r) {
  if constexpr (FixedRows > 0) rows = FixedRows;
  if constexpr (kInterpolation == 0) {
    for (int y = 0; y < rows; ++y, dst += dstPitch, src += srcPitch) StoreRow<Width>(dst, LoadRow<Width>(src));
  } else if constexpr (kInterpolation == 1) {
    const __m128i oddMask = _mm_set1_epi8(static_cast<char>(1 - r));
    for (int y = 0; y < rows; ++y, dst += dstPitch, src += srcPitch)
      StoreRow<Width>(dst, Average(LoadRow<Width>(src), LoadRow<Width>(src + 1), oddMask));
  } else if constexpr (kInterpolation == 2) {
    const __m128i oddMask = _mm_set1_epi8(static_cast<char>(1 - r));
    __m128i above = LoadRow<Width>(src);
    for (int y = 0; y < rows; ++y, dst += dstPitch, src += srcPitch) {
      const __m128i below = LoadRow<Width>(src + srcPitch);
      StoreRow<Width>(dst, Average(above, below, oddMask));
      above = below;
    }
  } else {
    // r is 2 - rc.
    auto pairOf = [&](int y) {
      const uint8_t* p = src + y * srcPitch;
      return PairAverageOf(LoadRow<Width>(p), LoadRow<Width>(p + 1));
    };
    auto store = [&](int y, __m128i v) { StoreRow<Width>(dst + y * dstPitch, v); };
    if (r == 2) DiagonalRows<0>(rows, pairOf, store);
    else DiagonalRows<1>(rows, pairOf, store);
  }
}

// Cb and Cr rows of 8 side by side in one register (Cb low, Cr high), so
// one pass of 16 lanes interpolates both planes of the pair.
inline __m128i LoadPair(const uint8_t* cb, const uint8_t* cr) {
  return _mm_unpacklo_epi64(sse2::Load8(cb), sse2::Load8(cr));
}
inline void StorePair(uint8_t* cb, uint8_t* cr, __m128i v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(cb), v);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(cr), _mm_unpackhi_epi64(v, v));
}
// `Rows` rows of the 8-wide Cb and Cr blocks at cb and cr, both at the same
// half-sample position (frame blocks: 8 rows; one field's: 4 rows, every
// other row of the plane and of the destination).
template <int kInterpolation, int Rows>
[[gnu::always_inline]] inline void InterpolateChromaPair(uint8_t* dstCb, uint8_t* dstCr, ptrdiff_t dstPitch,
                                                         const uint8_t* cb, const uint8_t* cr, ptrdiff_t stride,
                                                         int32_t r) {
  if constexpr (kInterpolation == 0) {
    for (int y = 0; y < Rows; ++y, dstCb += dstPitch, dstCr += dstPitch, cb += stride, cr += stride)
      StorePair(dstCb, dstCr, LoadPair(cb, cr));
  } else if constexpr (kInterpolation == 1) {
    const __m128i oddMask = _mm_set1_epi8(static_cast<char>(1 - r));
    for (int y = 0; y < Rows; ++y, dstCb += dstPitch, dstCr += dstPitch, cb += stride, cr += stride)
      StorePair(dstCb, dstCr, Average(LoadPair(cb, cr), LoadPair(cb + 1, cr + 1), oddMask));
  } else if constexpr (kInterpolation == 2) {
    const __m128i oddMask = _mm_set1_epi8(static_cast<char>(1 - r));
    __m128i above = LoadPair(cb, cr);
    for (int y = 0; y < Rows; ++y, dstCb += dstPitch, dstCr += dstPitch, cb += stride, cr += stride) {
      const __m128i below = LoadPair(cb + stride, cr + stride);
      StorePair(dstCb, dstCr, Average(above, below, oddMask));
      above = below;
    }
  } else {
    // r is 2 - rc.
    auto pairOf = [&](int y) {
      const uint8_t *p = cb + y * stride, *q = cr + y * stride;
      return PairAverageOf(LoadPair(p, q), LoadPair(p + 1, q + 1));
    };
    auto store = [&](int y, __m128i v) { StorePair(dstCb + y * dstPitch, dstCr + y * dstPitch, v); };
    if (r == 2) DiagonalRows<0>(Rows, pairOf, store);
    else DiagonalRows<1>(Rows, pairOf, store);
  }
}

}  // namespace mpeg4dec::sse2
