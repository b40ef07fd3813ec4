// Half-sample interpolation on SSE2, with the exact results of the plain
// members for either rounding control: two-sample averages as byte
// averages corrected by the odd bit, four-sample ones in 16-bit lanes.
#include <emmintrin.h>

#include <cstring>

#include "mpeg4dec/engine/dsp/half_sample.h"
#include "mpeg4dec/engine/dsp/x86/sse2_rows.h"

namespace mpeg4dec {

namespace {

using sse2::Average;
using sse2::LoadRow;
using sse2::StoreRow;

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
// rounding value (1 - rc, or 2 - rc for the diagonal).
template <int Width, int kInterpolation>
void InterpolateRows(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int rows, int32_t r) {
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

template <int kInterpolation>
void InterpolateWidth8(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int rows, int32_t r) {
  InterpolateRows<8, kInterpolation>(dst, dstPitch, src, srcPitch, rows, r);
}
template <int kInterpolation>
void InterpolateWidth16(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int rows,
                        int32_t r) {
  InterpolateRows<16, kInterpolation>(dst, dstPitch, src, srcPitch, rows, r);
}

using BlockInterpolation = void (*)(uint8_t*, ptrdiff_t, const uint8_t*, ptrdiff_t, int, int32_t);
constexpr BlockInterpolation kWidth8[4] = {InterpolateWidth8<0>, InterpolateWidth8<1>, InterpolateWidth8<2>,
                                           InterpolateWidth8<3>};
constexpr BlockInterpolation kWidth16[4] = {InterpolateWidth16<0>, InterpolateWidth16<1>, InterpolateWidth16<2>,
                                            InterpolateWidth16<3>};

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

using ChromaPairInterpolation = void (*)(uint8_t*, uint8_t*, ptrdiff_t, const uint8_t*, const uint8_t*, ptrdiff_t,
                                         int32_t);
constexpr ChromaPairInterpolation kChromaPair[4] = {InterpolateChromaPair<0, 8>, InterpolateChromaPair<1, 8>,
                                                    InterpolateChromaPair<2, 8>, InterpolateChromaPair<3, 8>};
constexpr ChromaPairInterpolation kFieldChromaPair[4] = {InterpolateChromaPair<0, 4>, InterpolateChromaPair<1, 4>,
                                                         InterpolateChromaPair<2, 4>, InterpolateChromaPair<3, 4>};

}  // namespace

void InterpolateBlockSse2(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int w, int h,
                          int32_t interpolation, int32_t r) {
  (w > 8 ? kWidth16 : kWidth8)[interpolation & 3](dst, dstPitch, src, srcPitch, h, r);
}

void Interp8x8FullSse2(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int32_t r) {
  InterpolateWidth8<0>(dst, dstPitch, src, srcPitch, 8, r);
}
void Interp8x8HSse2(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int32_t r) {
  InterpolateWidth8<1>(dst, dstPitch, src, srcPitch, 8, r);
}
void Interp8x8VSse2(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int32_t r) {
  InterpolateWidth8<2>(dst, dstPitch, src, srcPitch, 8, r);
}
void Interp8x8HVSse2(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int32_t r) {
  InterpolateWidth8<3>(dst, dstPitch, src, srcPitch, 8, r);
}

void PredictBlockSse2(uint8_t* dst, const uint8_t* refOrigin, int32_t size, int32_t px, int32_t py, int32_t rc,
                      const ReferenceBounds* bounds, ptrdiff_t stride) {
  size = size > 8 ? 16 : 8;
  ClampBlockPositionHalfPel(&px, &py, bounds, size);
  const HalfSampleSource s = LocateHalfSample(refOrigin, stride, px, py);
  const BlockInterpolation* set = size == 16 ? kWidth16 : kWidth8;
  set[s.interpolation](dst, 16, s.src, stride, size, RoundingOf(s.interpolation, rc));
}

void PredictBlock8x8Sse2(uint8_t* dst, const uint8_t* refOrigin, int32_t, int32_t px, int32_t py, int32_t rc,
                         const ReferenceBounds* bounds, ptrdiff_t stride) {
  PredictBlockSse2(dst, refOrigin, 8, px, py, rc, bounds, stride);
}

void PredictBlock16x16Sse2(uint8_t* dst, const uint8_t* refOrigin, int32_t, int32_t px, int32_t py, int32_t rc,
                           const ReferenceBounds* bounds, ptrdiff_t stride) {
  PredictBlockSse2(dst, refOrigin, 16, px, py, rc, bounds, stride);
}

void PredictChromaPairSse2(uint8_t* dstCb, uint8_t* dstCr, const uint8_t* refCbOrigin, const uint8_t* refCrOrigin,
                           int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t rc, const ReferenceBounds* bounds,
                           ptrdiff_t chromaStride) {
  int32_t px = x + cx, py = y + cy;
  ClampBlockPosition(&px, &py, bounds, 16);
  const HalfSampleSource cb = LocateHalfSample(refCbOrigin, chromaStride, px, py);
  const HalfSampleSource cr = LocateHalfSample(refCrOrigin, chromaStride, px, py);
  // Both planes are at the same position: one interpolation serves the pair.
  kChromaPair[cb.interpolation](dstCb, dstCr, 8, cb.src, cr.src, chromaStride, RoundingOf(cb.interpolation, rc));
}

void InterpolateFieldChromaPairSse2(uint8_t* dstCb, uint8_t* dstCr, const uint8_t* cb, const uint8_t* cr,
                                    ptrdiff_t fieldPitch, int32_t interpolation, int32_t r) {
  kFieldChromaPair[interpolation & 3](dstCb, dstCr, 16, cb, cr, fieldPitch, r);
}

}  // namespace mpeg4dec
