#pragma once
// Field motion compensation: 16x8 luma blocks (half- or quarter-sample) and
// 8x4 chroma blocks read from one field of a reference picture, written
// every other row so two fields interleave in a macroblock buffer. The
// positions are clamped so the block (with the filter's extra sample) stays
// inside the reference bounds taken per field: a field of a picture with
// bounds top..bottom spans field rows top / 2 .. bottom / 2, and chroma
// takes the luma bounds halved.

#include <cstddef>
#include <cstdint>

#include "mpeg4dec/engine/dsp/kernel_types.h"

namespace mpeg4dec {

// px into [2 left, 2 (right - 16)], py into [2 (top / 2), 2 (bottom / 2 - 8)].
void ClampFieldPositionHalfPel(int32_t* px, int32_t* py, const ReferenceBounds* bounds);
// qx into [4 left, 4 (right - 17)], qy into [4 (top / 2), 4 (bottom / 2 - 9)].
void ClampFieldPositionQuarterPel(int32_t* qx, int32_t* qy, const ReferenceBounds* bounds);
// Chroma half samples: cx into [2 (left / 2), 2 (right / 2 - 8)], cy into
// [2 (top / 4), 2 (bottom / 4 - 4)].
void ClampFieldChromaPosition(int32_t* cx, int32_t* cy, const ReferenceBounds* bounds);

// PredictFieldBlockFn, half samples.
void PredictFieldBlock16x8Plain(uint8_t* dst, const uint8_t* refOrigin, int32_t field, int32_t px, int32_t py,
                                int32_t rc, const ReferenceBounds* bounds, ptrdiff_t stride);
void PredictFieldBlock16x8Sse2(uint8_t* dst, const uint8_t* refOrigin, int32_t field, int32_t px, int32_t py,
                               int32_t rc, const ReferenceBounds* bounds, ptrdiff_t stride);
// PredictFieldBlockFn, quarter samples: the 8-tap filter on field rows,
// the block filtered as two 8x8 halves (each mirrored at its own edges).
void PredictFieldBlock16x8QuarterPelPlain(uint8_t* dst, const uint8_t* refOrigin, int32_t field, int32_t qx,
                                          int32_t qy, int32_t rc, const ReferenceBounds* bounds, ptrdiff_t stride);
void PredictFieldBlock16x8QuarterPelSse2(uint8_t* dst, const uint8_t* refOrigin, int32_t field, int32_t qx,
                                         int32_t qy, int32_t rc, const ReferenceBounds* bounds, ptrdiff_t stride);
void PredictFieldBlock16x8QuarterPelSsse3(uint8_t* dst, const uint8_t* refOrigin, int32_t field, int32_t qx,
                                          int32_t qy, int32_t rc, const ReferenceBounds* bounds, ptrdiff_t stride);
// PredictFieldChromaFn.
void PredictFieldChroma8x4Plain(uint8_t* dstCb, uint8_t* dstCr, const uint8_t* refCbOrigin, const uint8_t* refCrOrigin,
                                int32_t field, int32_t cx, int32_t cy, int32_t rc, const ReferenceBounds* bounds,
                                ptrdiff_t chromaStride);
void PredictFieldChroma8x4Sse2(uint8_t* dstCb, uint8_t* dstCr, const uint8_t* refCbOrigin, const uint8_t* refCrOrigin,
                               int32_t field, int32_t cx, int32_t cy, int32_t rc, const ReferenceBounds* bounds,
                               ptrdiff_t chromaStride);

}  // namespace mpeg4dec
