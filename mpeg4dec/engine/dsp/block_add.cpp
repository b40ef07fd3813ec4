/*
 * Builds picture samples by adding residuals to predictions, averaging two predictions, or doing
 * both in one pass. Sums with a residual go through ClampSample, while a bare average of two bytes
 * cannot leave 0..255. The 16x16 averages call their 8x8 members four times, so the rounding rule
 * lives there alone.
 */
#include "mpeg4dec/engine/dsp/block_add.h"

#include <cstring>

namespace mpeg4dec {

namespace {

// Prediction and residual are packed, so both advance by size per row while dst follows the
// picture stride. 250 plus a residual of 10 is stored as 255.
void AddBlock(uint8_t* dst, ptrdiff_t stride, const uint8_t* pred, const int16_t* residual, int size) {
  for (int r = 0; r < size; ++r, dst += stride, pred += size, residual += size)
    for (int c = 0; c < size; ++c) dst[c] = ClampSample(pred[c] + residual[c]);
}

}  // namespace

void AddResidualMacroblockPlain(uint8_t* dstY, uint8_t* dstU, uint8_t* dstV, const uint8_t* predY,
                                const int16_t* residualY, const uint8_t* predU, const int16_t* residualU,
                                const uint8_t* predV, const int16_t* residualV, ptrdiff_t lumaStride,
                                ptrdiff_t chromaStride) {
  AddBlock(dstY, lumaStride, predY, residualY, 16);
  AddBlock(dstU, chromaStride, predU, residualU, 8);
  AddBlock(dstV, chromaStride, predV, residualV, 8);
}

void AverageBlock8x8Plain(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* a, const uint8_t* b, ptrdiff_t predStride) {
  for (int r = 0; r < 8; ++r, dst += dstStride, a += predStride, b += predStride)
    for (int c = 0; c < 8; ++c) dst[c] = static_cast<uint8_t>((a[c] + b[c] + 1) >> 1);
}

void AverageBlock16x16Plain(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* a, const uint8_t* b,
                            ptrdiff_t predStride) {
  for (int q = 0; q < 4; ++q) {
    // Bit 1 of q picks the lower half and bit 0 the right half: q = 3 gives 8 * stride + 8, the
    // bottom right quadrant.
    const ptrdiff_t d = (q >> 1) * 8 * dstStride + (q & 1) * 8, p = (q >> 1) * 8 * predStride + (q & 1) * 8;
    AverageBlock8x8Plain(dst + d, dstStride, a + p, b + p, predStride);
  }
}

void AverageAddBlock8x8Plain(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* a, const uint8_t* b,
                             const int16_t* residual, ptrdiff_t stride) {
  // The average is rounded before the residual joins: 10 and 13 give 12, and a residual of -20
  // then clamps to 0.
  for (int r = 0; r < 8; ++r, dst += dstStride, a += stride, b += stride, residual += stride)
    for (int c = 0; c < 8; ++c) dst[c] = ClampSample(((a[c] + b[c] + 1) >> 1) + residual[c]);
}

void AverageAddBlock16x16Plain(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* a, const uint8_t* b,
                               const int16_t* residual, ptrdiff_t stride) {
  for (int q = 0; q < 4; ++q) {
    const ptrdiff_t d = (q >> 1) * 8 * dstStride + (q & 1) * 8, p = (q >> 1) * 8 * stride + (q & 1) * 8;
    AverageAddBlock8x8Plain(dst + d, dstStride, a + p, b + p, residual + p, stride);
  }
}

void ClearCoefficientBlockPlain(int16_t* block, size_t bytes) { std::memset(block, 0, bytes); }

// Clears only eight elements per row, so the neighbours in a wider buffer keep their values.
void ClearBlock8x8(int16_t* topLeft, ptrdiff_t strideElements) {
  for (int r = 0; r < 8; ++r) std::memset(topLeft + r * strideElements, 0, 8 * sizeof(int16_t));
}

}  // namespace mpeg4dec
