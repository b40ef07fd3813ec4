/*
 * Declares plain and SSE2 kernels in pairs that share one signature, so the DSP table can point an
 * entry at either. Strides count elements of the pointer they step, which means bytes for samples
 * and int16 values for residuals.
 */
#pragma once
// Joining predictions and residuals into pictures, averaging two
// predictions, and clearing residual and coefficient buffers.

#include <cstddef>
#include <cstdint>

namespace mpeg4dec {

// Predictions and residuals have no stride parameter because they are packed, 16 elements per luma
// row and 8 per chroma row. The two strides apply to the destinations only.
void AddResidualMacroblockPlain(uint8_t* dstY, uint8_t* dstU, uint8_t* dstV, const uint8_t* predY,
                                const int16_t* residualY, const uint8_t* predU, const int16_t* residualU,
                                const uint8_t* predV, const int16_t* residualV, ptrdiff_t lumaStride,
                                ptrdiff_t chromaStride);
// Halves round up, so 1 and 2 average to 2.
void AverageBlock8x8Plain(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* a, const uint8_t* b, ptrdiff_t predStride);
void AverageBlock16x16Plain(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* a, const uint8_t* b,
                            ptrdiff_t predStride);
// One stride serves a, b and residual: a stride of 16 moves the predictions by 16 bytes and the
// residual by 32.
void AverageAddBlock8x8Plain(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* a, const uint8_t* b,
                             const int16_t* residual, ptrdiff_t stride);
void AverageAddBlock16x16Plain(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* a, const uint8_t* b,
                               const int16_t* residual, ptrdiff_t stride);
// The size is in bytes, not coefficients: 64 int16 values need 128.
void ClearCoefficientBlockPlain(int16_t* block, size_t bytes);

// SSE2 members (x86); results equal the plain members'.
void AddResidualMacroblockSse2(uint8_t* dstY, uint8_t* dstU, uint8_t* dstV, const uint8_t* predY,
                               const int16_t* residualY, const uint8_t* predU, const int16_t* residualU,
                               const uint8_t* predV, const int16_t* residualV, ptrdiff_t lumaStride,
                               ptrdiff_t chromaStride);
void AverageBlock8x8Sse2(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* a, const uint8_t* b, ptrdiff_t predStride);
void AverageBlock16x16Sse2(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* a, const uint8_t* b, ptrdiff_t predStride);
void AverageAddBlock8x8Sse2(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* a, const uint8_t* b,
                            const int16_t* residual, ptrdiff_t stride);
void AverageAddBlock16x16Sse2(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* a, const uint8_t* b,
                              const int16_t* residual, ptrdiff_t stride);
void ClearCoefficientBlockSse2(int16_t* block, size_t bytes);

// Zeroes 8 rows of 8 int16 residuals (a block without coded coefficients).
void ClearBlock8x8(int16_t* topLeft, ptrdiff_t strideElements);

// Takes int32_t so that a uint8_t plus an int16_t, -32768 to 33022, arrives without wrapping; the
// narrowing cast must follow the clamp.
inline uint8_t ClampSample(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace mpeg4dec
