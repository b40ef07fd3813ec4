// Inverse quantisation on SSE2, eight coefficients per step. Products are
// formed exactly in 32 bits (or from a low and a high 16-bit half) and the
// saturation is applied afterwards, so the results equal the plain members'
// for every 16-bit level.
#include <emmintrin.h>

#include "mpeg4dec/engine/dsp/dequant.h"

namespace mpeg4dec {

namespace {

inline __m128i Load(const int16_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(int16_t* p, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }

inline __m128i SaturateCoefficients(__m128i v) {
  return _mm_max_epi16(_mm_min_epi16(v, _mm_set1_epi16(2047)), _mm_set1_epi16(-2048));
}

// 2 * QP * c + sign(c) * offset in 32 bits, packed with 16-bit saturation
// and clamped: the exact H.263 value, saturated.
void H263(int16_t* dst, const int16_t* levels, int32_t qp) {
  const int32_t offset = (qp & 1) ? qp : qp - 1;
  const __m128i factors = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(offset) << 16 | static_cast<uint32_t>(2 * qp)));
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < 64; i += 8) {
    const __m128i c = Load(levels + i);
    const __m128i sign = _mm_sub_epi16(_mm_cmpgt_epi16(zero, c), _mm_cmpgt_epi16(c, zero));
    const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(c, sign), factors);
    const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(c, sign), factors);
    Store(dst + i, SaturateCoefficients(_mm_packs_epi32(lo, hi)));
  }
}

// Magnitudes capped where every weight and quantiser already saturates, so
// the products fit 32 bits and the doubled magnitude plus one fits 16
// unsigned bits.
inline __m128i CappedMagnitude(__m128i c) {
  const __m128i magnitude = _mm_max_epi16(c, _mm_subs_epi16(_mm_setzero_si128(), c));
  return _mm_min_epi16(magnitude, _mm_set1_epi16(16384));
}

// (m * wq) >> shift of unsigned 16-bit lanes, saturated to 16 signed bits.
inline __m128i ScaledProduct(__m128i m, __m128i wq, int shift) {
  const __m128i low = _mm_mullo_epi16(m, wq), high = _mm_mulhi_epu16(m, wq);
  const __m128i lo = _mm_srli_epi32(_mm_unpacklo_epi16(low, high), shift);
  const __m128i hi = _mm_srli_epi32(_mm_unpackhi_epi16(low, high), shift);
  return _mm_packs_epi32(lo, hi);
}

// The magnitude v given the level's sign (positive up to 2047, negative down
// to -2048), zero for a zero level.
inline __m128i ApplySign(__m128i c, __m128i v) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i negative = _mm_cmpgt_epi16(zero, c);
  const __m128i positiveValue = _mm_min_epi16(v, _mm_set1_epi16(2047));
  const __m128i negativeValue = _mm_sub_epi16(zero, _mm_min_epi16(v, _mm_set1_epi16(2048)));
  const __m128i value = _mm_or_si128(_mm_and_si128(negative, negativeValue), _mm_andnot_si128(negative, positiveValue));
  return _mm_andnot_si128(_mm_cmpeq_epi16(c, zero), value);
}

// Weight times quantiser for eight coefficients (at most 255 * 31).
inline __m128i WeightTimesQp(const uint8_t* matrix, __m128i qp) {
  const __m128i w = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(matrix)), _mm_setzero_si128());
  return _mm_mullo_epi16(w, qp);
}

}  // namespace

void DequantH263InterSse2(int16_t* dst, const int16_t* levels, int32_t qp, const uint8_t*) { H263(dst, levels, qp); }

void DequantH263IntraSse2(int16_t* dst, const int16_t* levels, int32_t qp, int32_t dcScaler, const uint8_t*) {
  H263(dst, levels, qp);
  dst[0] = SaturatedIntraDc(levels[0], dcScaler);
}

void DequantMpegInterSse2(int16_t* dst, const int16_t* levels, int32_t qp, const uint8_t* matrix) {
  const __m128i q = _mm_set1_epi16(static_cast<int16_t>(qp));
  __m128i parity = _mm_setzero_si128();
  for (int i = 0; i < 64; i += 8) {
    const __m128i c = Load(levels + i);
    const __m128i m = CappedMagnitude(c);
    const __m128i odd = _mm_add_epi16(_mm_add_epi16(m, m), _mm_set1_epi16(1));
    const __m128i out = ApplySign(c, ScaledProduct(odd, WeightTimesQp(matrix + i, q), 4));
    parity = _mm_xor_si128(parity, out);
    Store(dst + i, out);
  }
  parity = _mm_xor_si128(parity, _mm_srli_si128(parity, 8));
  parity = _mm_xor_si128(parity, _mm_srli_si128(parity, 4));
  parity = _mm_xor_si128(parity, _mm_srli_si128(parity, 2));
  if ((_mm_cvtsi128_si32(parity) & 1) == 0) dst[63] = static_cast<int16_t>(dst[63] ^ 1);
}

void DequantMpegIntraSse2(int16_t* dst, const int16_t* levels, int32_t qp, int32_t dcScaler, const uint8_t* matrix) {
  const __m128i q = _mm_set1_epi16(static_cast<int16_t>(qp));
  for (int i = 0; i < 64; i += 8) {
    const __m128i c = Load(levels + i);
    Store(dst + i, ApplySign(c, ScaledProduct(CappedMagnitude(c), WeightTimesQp(matrix + i, q), 3)));
  }
  dst[0] = SaturatedIntraDc(levels[0], dcScaler);
}

}  // namespace mpeg4dec
