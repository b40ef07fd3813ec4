// Half-sample interpolation on SSE2. Rows are widened to 16-bit lanes, so
// every case computes the exact sums of the plain members with the ready
// rounding value r, for either rounding control.
#include <emmintrin.h>

#include <cstring>

#include "mpeg4dec/engine/dsp/half_sample.h"

namespace mpeg4dec {

namespace {

inline __m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Widen(__m128i bytes) { return _mm_unpacklo_epi8(bytes, _mm_setzero_si128()); }

// Eight samples of a row, and their sums with the right neighbour and with
// the row below, as 16-bit lanes.
inline __m128i Row(const uint8_t* p) { return Widen(Load8(p)); }
inline __m128i PairSum(const uint8_t* p) { return _mm_add_epi16(Row(p), Row(p + 1)); }

template <int kInterpolation>
void InterpolateWidth8(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int rows, int32_t r) {
  const __m128i rounding = _mm_set1_epi16(static_cast<int16_t>(r));
  __m128i above = kInterpolation == 3 ? PairSum(src) : kInterpolation == 2 ? Row(src) : __m128i{};
  for (int y = 0; y < rows; ++y, dst += dstPitch, src += srcPitch) {
    __m128i v;
    if constexpr (kInterpolation == 0) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), Load8(src));
      continue;
    } else if constexpr (kInterpolation == 1) {
      v = _mm_srli_epi16(_mm_add_epi16(PairSum(src), rounding), 1);
    } else if constexpr (kInterpolation == 2) {
      const __m128i below = Row(src + srcPitch);
      v = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(above, below), rounding), 1);
      above = below;
    } else {
      const __m128i below = PairSum(src + srcPitch);
      v = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(above, below), rounding), 2);
      above = below;
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(v, v));
  }
}

template <int kInterpolation>
void InterpolateWidth16(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int rows,
                        int32_t r) {
  if constexpr (kInterpolation == 0) {
    for (int y = 0; y < rows; ++y)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + y * dstPitch), Load16(src + y * srcPitch));
  } else {
    InterpolateWidth8<kInterpolation>(dst, dstPitch, src, srcPitch, rows, r);
    InterpolateWidth8<kInterpolation>(dst + 8, dstPitch, src + 8, srcPitch, rows, r);
  }
}

using BlockInterpolation = void (*)(uint8_t*, ptrdiff_t, const uint8_t*, ptrdiff_t, int, int32_t);
constexpr BlockInterpolation kWidth8[4] = {InterpolateWidth8<0>, InterpolateWidth8<1>, InterpolateWidth8<2>,
                                           InterpolateWidth8<3>};
constexpr BlockInterpolation kWidth16[4] = {InterpolateWidth16<0>, InterpolateWidth16<1>, InterpolateWidth16<2>,
                                            InterpolateWidth16<3>};

}  // namespace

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
  const int32_t r = RoundingOf(cb.interpolation, rc);
  kWidth8[cb.interpolation](dstCb, 8, cb.src, chromaStride, 8, r);
  kWidth8[cr.interpolation](dstCr, 8, cr.src, chromaStride, 8, r);
}

}  // namespace mpeg4dec
