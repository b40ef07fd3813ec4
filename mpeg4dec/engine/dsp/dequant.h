#pragma once
// Inverse quantisation of one 8x8 block of levels (raster order) into
// reconstructed coefficients: the H.263 method (uniform step 2 * QP with an
// odd offset) and the MPEG method (weighted per coefficient, mismatch
// control on inter blocks). The table members compute the exact value and
// saturate it to -2048..2047; the short-header helpers keep 16 bits.

#include <cstdint>

namespace mpeg4dec {

// Plain members (the reference).
void DequantH263InterPlain(int16_t* dst, const int16_t* levels, int32_t qp, const uint8_t* matrix);
void DequantMpegInterPlain(int16_t* dst, const int16_t* levels, int32_t qp, const uint8_t* matrix);
void DequantH263IntraPlain(int16_t* dst, const int16_t* levels, int32_t qp, int32_t dcScaler, const uint8_t* matrix);
void DequantMpegIntraPlain(int16_t* dst, const int16_t* levels, int32_t qp, int32_t dcScaler, const uint8_t* matrix);
void DequantH263FromIndexPlain(const int16_t* levels, int32_t start, int32_t qp, int16_t* dst);

// SSE2 members (x86): 16-byte aligned source and destination; results equal
// the plain members'.
void DequantH263InterSse2(int16_t* dst, const int16_t* levels, int32_t qp, const uint8_t* matrix);
void DequantMpegInterSse2(int16_t* dst, const int16_t* levels, int32_t qp, const uint8_t* matrix);
void DequantH263IntraSse2(int16_t* dst, const int16_t* levels, int32_t qp, int32_t dcScaler, const uint8_t* matrix);
void DequantMpegIntraSse2(int16_t* dst, const int16_t* levels, int32_t qp, int32_t dcScaler, const uint8_t* matrix);

// 2 * QP * level for coefficients start..63, 16 bits, no offset.
void DequantDoubleQp(const int16_t* levels, int32_t start, int32_t qp, int16_t* dst);
// dst[0] = scaler * levels[0], kept to 16 bits.
void ScaleIntraDc(int16_t* dst, const int16_t* levels, int32_t scaler);
// a / b rounded half away from zero (b / 2 by arithmetic shift); 0 when b is 0.
inline int32_t RoundedDivide(int32_t a, int32_t b) {
  if (b == 0) return 0;
  const int64_t half = b >> 1;
  const int64_t n = a >= 0 ? a + half : a - half;
  // A 32-bit division where it gives the same quotient: a positive divisor
  // and a dividend within 32 bits (always, for DC and AC predictions).
  if (b > 0 && n >= INT32_MIN && n <= INT32_MAX) return static_cast<int32_t>(n) / b;
  return static_cast<int32_t>(n / b);
}

// The H.263 reconstruction of a non-zero level given as its magnitude and
// sign (1 negative): 2 QP magnitude + offset (QP when odd, else QP - 1)
// with the level's sign, saturated to -2048..2047. twoQp is 2 QP.
constexpr int16_t H263Coefficient(int32_t magnitude, int32_t negative, int32_t twoQp, int32_t offset) {
  const int64_t v = int64_t{magnitude} * twoQp + offset;
  const int64_t limit = 2047 + negative;
  const int64_t saturated = v < limit ? v : limit;
  return static_cast<int16_t>(negative ? -saturated : saturated);
}

// DC scaler times level, saturated like every coefficient.
inline int16_t SaturatedIntraDc(int32_t level, int32_t dcScaler) {
  const int64_t v = int64_t{level} * dcScaler;
  return static_cast<int16_t>(v < -2048 ? -2048 : v > 2047 ? 2047 : v);
}

}  // namespace mpeg4dec
