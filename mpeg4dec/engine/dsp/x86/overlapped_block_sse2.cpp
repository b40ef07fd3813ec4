// The overlapped 8x8 block on SSE2: one row of eight samples per step in
// 16-bit lanes (weighted sums of at most 8 x 255 + 4), the same predictions
// and weights as the plain member.
#include <emmintrin.h>

#include "mpeg4dec/engine/dsp/overlapped_block.h"

namespace mpeg4dec {

namespace {

inline __m128i Widen8(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

// Row y of the half-sample prediction of s, in 16-bit lanes.
template <int Rc>
inline __m128i PredictRow(const ObmcSource& s, int y, ptrdiff_t stride) {
  const uint8_t* p = s.sample + y * stride;
  const __m128i a = Widen8(p);
  if (s.hx && s.hy) {
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(a, Widen8(p + 1)), _mm_add_epi16(Widen8(p + stride), Widen8(p + stride + 1)));
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(2 - Rc)), 2);
  }
  if (s.hx || s.hy) {
    const __m128i b = Widen8(s.hx ? p + 1 : p + stride);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(a, b), _mm_set1_epi16(1 - Rc)), 1);
  }
  return a;
}

template <int Rc>
void ObmcBlock8x8(uint8_t* dst, ptrdiff_t dstPitch, const ObmcSource* sources, ptrdiff_t stride) {
  // Lanes 0-3 take the left prediction, lanes 4-7 the right one.
  const __m128i leftLanes = _mm_set_epi16(0, 0, 0, 0, -1, -1, -1, -1);
  for (int y = 0; y < 8; ++y, dst += dstPitch) {
    const __m128i current = PredictRow<Rc>(sources[kObmcCurrent], y, stride);
    const __m128i vertical = PredictRow<Rc>(sources[y < 4 ? kObmcAbove : kObmcBelow], y, stride);
    const __m128i left = PredictRow<Rc>(sources[kObmcLeft], y, stride);
    const __m128i right = PredictRow<Rc>(sources[kObmcRight], y, stride);
    const __m128i horizontal = _mm_or_si128(_mm_and_si128(leftLanes, left), _mm_andnot_si128(leftLanes, right));
    __m128i sum = _mm_mullo_epi16(current, Widen8(kObmcWeightCurrent + 8 * y));
    sum = _mm_add_epi16(sum, _mm_mullo_epi16(vertical, Widen8(kObmcWeightVertical + 8 * y)));
    sum = _mm_add_epi16(sum, _mm_mullo_epi16(horizontal, Widen8(kObmcWeightHorizontal + 8 * y)));
    sum = _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(4)), 3);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(sum, sum));
  }
}

}  // namespace

void ObmcBlock8x8Rounding0Sse2(uint8_t* dst, ptrdiff_t dstPitch, const ObmcSource* sources, ptrdiff_t stride) {
  ObmcBlock8x8<0>(dst, dstPitch, sources, stride);
}
void ObmcBlock8x8Rounding1Sse2(uint8_t* dst, ptrdiff_t dstPitch, const ObmcSource* sources, ptrdiff_t stride) {
  ObmcBlock8x8<1>(dst, dstPitch, sources, stride);
}

}  // namespace mpeg4dec
