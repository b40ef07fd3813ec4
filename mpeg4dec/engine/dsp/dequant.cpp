/*
 * Multiplies quantised levels back into transform coefficients, one 64-entry block per call. The
 * H.263 members share H263Level, and the MPEG ones weight each level by its matrix entry and
 * saturate through Signed. Intra members treat entry 0 apart, scaling it by dcScaler instead of
 * QP.
 */
#include "mpeg4dec/engine/dsp/dequant.h"

#include <cstdlib>

namespace mpeg4dec {

namespace {

// The magnitude v with the level's sign, saturated: positive levels stop at
// 2047, negative ones at -2048.
int16_t Signed(int32_t level, int64_t v) {
  return static_cast<int16_t>(level > 0 ? (v > 2047 ? 2047 : v) : -(v > 2048 ? 2048 : v));
}

int16_t H263Level(int32_t c, int32_t qp) {
  // Zero must stay zero; the formula would otherwise return the bare offset. For c = -3 and qp = 4
  // the result is -(8 * 3 + 3) = -27.
  if (c == 0) return 0;
  return H263Coefficient(std::abs(c), c < 0 ? 1 : 0, 2 * qp, (qp & 1) ? qp : qp - 1);
}

}  // namespace

// The unnamed matrix parameter keeps the signature equal to that of the MPEG member.
void DequantH263InterPlain(int16_t* dst, const int16_t* levels, int32_t qp, const uint8_t*) {
  for (int i = 0; i < 64; ++i) dst[i] = H263Level(levels[i], qp);
}

void DequantH263IntraPlain(int16_t* dst, const int16_t* levels, int32_t qp, int32_t dcScaler, const uint8_t*) {
  dst[0] = SaturatedIntraDc(levels[0], dcScaler);
  for (int i = 1; i < 64; ++i) dst[i] = H263Level(levels[i], qp);
}

void DequantMpegInterPlain(int16_t* dst, const int16_t* levels, int32_t qp, const uint8_t* matrix) {
  int32_t parity = 0;
  for (int i = 0; i < 64; ++i) {
    const int32_t c = levels[i];
    // The shift works on the magnitude, so both signs round towards zero: level 2, weight 16 and
    // qp 5 give 400 >> 4 = 25, and level -2 gives -25.
    dst[i] = c == 0 ? 0 : Signed(c, ((int64_t{2} * std::abs(c) + 1) * matrix[i] * qp) >> 4);
    // The low bit of the XOR equals the low bit of the sum, taken from the saturated values. An
    // all-zero block counts as even, so its last coefficient becomes 1.
    parity ^= dst[i];
  }
  // An even sum of the coefficients would let the transform's rounding
  // drift between decoders: the last coefficient's LSB breaks the tie.
  if ((parity & 1) == 0) dst[63] = static_cast<int16_t>(dst[63] ^ 1);
}

void DequantMpegIntraPlain(int16_t* dst, const int16_t* levels, int32_t qp, int32_t dcScaler, const uint8_t* matrix) {
  dst[0] = SaturatedIntraDc(levels[0], dcScaler);
  for (int i = 1; i < 64; ++i) {
    const int32_t c = levels[i];
    // Without the inter formula's added 1, level 3, weight 17 and qp 5 give 255 >> 3 = 31.
    dst[i] = c == 0 ? 0 : Signed(c, (int64_t{std::abs(c)} * matrix[i] * qp) >> 3);
  }
}

void DequantH263FromIndexPlain(const int16_t* levels, int32_t start, int32_t qp, int16_t* dst) {
  const int32_t offset = (qp & 1) ? qp : qp - 1;
  // A negative start counts as 0. Entries below start are left untouched, and a start of 64 or
  // more writes nothing.
  for (int32_t i = start < 0 ? 0 : start; i < 64; ++i) {
    const int32_t c = levels[i];
    const int32_t v = 2 * qp * std::abs(c) + offset;
    dst[i] = static_cast<int16_t>(c == 0 ? 0 : c > 0 ? v : -v);
  }
}

void DequantDoubleQp(const int16_t* levels, int32_t start, int32_t qp, int16_t* dst) {
  for (int32_t i = start < 0 ? 0 : start; i < 64; ++i) dst[i] = static_cast<int16_t>(2 * qp * levels[i]);
}

void ScaleIntraDc(int16_t* dst, const int16_t* levels, int32_t scaler) {
  // Unsigned multiplication wraps where a signed one could overflow, and the cast keeps the low 16
  // bits: 8 times -5 still gives -40.
  dst[0] = static_cast<int16_t>(static_cast<uint32_t>(scaler) * static_cast<uint32_t>(levels[0]));
}

}  // namespace mpeg4dec
