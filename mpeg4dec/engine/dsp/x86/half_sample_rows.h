#pragma once
// The half-sample interpolations on SSE2 as inline templates, for the block
// members and the field macroblock member alike: two-sample averages as
// byte averages corrected by the odd bit, four-sample ones in 16-bit lanes.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "mpeg4dec/engine/dsp/x86/sse2_rows.h"

namespace mpeg4dec::sse2 {

// Sums of each sample and its right neighbour, in two 16-bit halves.
struct PairSums {
  __m128i lo, hi;
};
template <int Width>
inline PairSums PairSumsOf(const uint8_t* p) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i a = LoadRow<Width>(p), b = LoadRow<Width>(p + 1);
  return {_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
          _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero))};
}

// One interpolation over `rows` rows of `Width` samples; r is the ready
// rounding value (1 - rc, or 2 - rc for the diagonal). A nonzero FixedRows
// replaces `rows`, so the loops unroll.
template <int Width, int kInterpolation, int FixedRows = 0>
void InterpolateRows(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int rows, int32_t r) {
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
    const __m128i rounding = _mm_set1_epi16(static_cast<int16_t>(r));
    PairSums above = PairSumsOf<Width>(src);
    for (int y = 0; y < rows; ++y, dst += dstPitch, src += srcPitch) {
      const PairSums below = PairSumsOf<Width>(src + srcPitch);
      const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(above.lo, below.lo), rounding), 2);
      const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(above.hi, below.hi), rounding), 2);
      StoreRow<Width>(dst, _mm_packus_epi16(lo, hi));
      above = below;
    }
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
inline PairSums PairSumsOfPair(const uint8_t* cb, const uint8_t* cr) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i a = LoadPair(cb, cr), b = LoadPair(cb + 1, cr + 1);
  return {_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
          _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero))};
}

// `Rows` rows of the 8-wide Cb and Cr blocks at cb and cr, both at the same
// half-sample position (frame blocks: 8 rows; one field's: 4 rows, every
// other row of the plane and of the destination).
template <int kInterpolation, int Rows>
void InterpolateChromaPair(uint8_t* dstCb, uint8_t* dstCr, ptrdiff_t dstPitch, const uint8_t* cb, const uint8_t* cr,
                           ptrdiff_t stride, int32_t r) {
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
    const __m128i rounding = _mm_set1_epi16(static_cast<int16_t>(r));
    PairSums above = PairSumsOfPair(cb, cr);
    for (int y = 0; y < Rows; ++y, dstCb += dstPitch, dstCr += dstPitch, cb += stride, cr += stride) {
      const PairSums below = PairSumsOfPair(cb + stride, cr + stride);
      const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(above.lo, below.lo), rounding), 2);
      const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(above.hi, below.hi), rounding), 2);
      StorePair(dstCb, dstCr, _mm_packus_epi16(lo, hi));
      above = below;
    }
  }
}

}  // namespace mpeg4dec::sse2
