#pragma once
// Overlapped block motion compensation of one 8x8 luma block: the current
// vector's prediction weighted against the above (rows 0-3) or below (rows
// 4-7) neighbour's and the left (columns 0-3) or right (columns 4-7)
// neighbour's, with the standard weight matrices (the three weights of a
// sample add up to 8). Each prediction is the half-sample interpolation
// under the rounding control; the output is (wc pc + wv pv + wh ph + 4) >> 3.

#include <cstddef>
#include <cstdint>

#include "mpeg4dec/engine/dsp/kernel_types.h"

namespace mpeg4dec {

extern const uint8_t kObmcWeightCurrent[64];
extern const uint8_t kObmcWeightVertical[64];
extern const uint8_t kObmcWeightHorizontal[64];

// Clamps the half-sample position (px, py) of an 8x8 block with
// ClampBlockPositionHalfPel and locates its sample and flags.
ObmcSource LocateObmcSource(const uint8_t* refOrigin, ptrdiff_t stride, int32_t px, int32_t py,
                            const ReferenceBounds* bounds);

// ObmcBlockFn members, one per rounding control.
void ObmcBlock8x8Rounding0Plain(uint8_t* dst, ptrdiff_t dstPitch, const ObmcSource* sources, ptrdiff_t stride);
void ObmcBlock8x8Rounding1Plain(uint8_t* dst, ptrdiff_t dstPitch, const ObmcSource* sources, ptrdiff_t stride);
void ObmcBlock8x8Rounding0Sse2(uint8_t* dst, ptrdiff_t dstPitch, const ObmcSource* sources, ptrdiff_t stride);
void ObmcBlock8x8Rounding1Sse2(uint8_t* dst, ptrdiff_t dstPitch, const ObmcSource* sources, ptrdiff_t stride);

}  // namespace mpeg4dec
