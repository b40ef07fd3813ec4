#pragma once
// Half-sample motion compensation: block predictions of any plane, the
// chroma pair of a macroblock, the 8x8 interpolation set they share, the
// clamping of block positions to the reference bounds and the full-sample
// macroblock copy. Positions are in half samples relative to the picture
// origin; the integer part rounds toward minus infinity (position >> 1).
// Every member computes, with a, b a sample and its right neighbour and c, d
// the two below: a; (a + b + 1 - rc) >> 1; (a + c + 1 - rc) >> 1;
// (a + b + c + d + 2 - rc) >> 2.

#include <cstddef>
#include <cstdint>

#include "mpeg4dec/engine/dsp/kernel_types.h"

namespace mpeg4dec {

// v into [low, high]; when the range is empty, low below it and high above.
inline int32_t LimitBlockCoordinate(int32_t v, int32_t low, int32_t high) {
  return v < low ? low : v > high ? high : v;
}
// Integer positions into [left, right - size] x [top, bottom - size]; no
// effect with null bounds. Inline: every block prediction clamps.
inline void ClampBlockPosition(int32_t* px, int32_t* py, const ReferenceBounds* bounds, int32_t size) {
  if (!bounds) return;
  *px = LimitBlockCoordinate(*px, bounds->left, bounds->right - size);
  *py = LimitBlockCoordinate(*py, bounds->top, bounds->bottom - size);
}
// Half-sample positions into [2 left, 2 (right - size)] x [2 top, 2 (bottom - size)].
inline void ClampBlockPositionHalfPel(int32_t* px, int32_t* py, const ReferenceBounds* bounds, int32_t size) {
  if (!bounds) return;
  *px = LimitBlockCoordinate(*px, 2 * bounds->left, 2 * (bounds->right - size));
  *py = LimitBlockCoordinate(*py, 2 * bounds->top, 2 * (bounds->bottom - size));
}

// Where a size x size block at half-sample position (px, py), clamped as
// the block members clamp it (ClampBlockPositionHalfPel), is a copy of
// whole samples: its first sample, or null when it interpolates.
inline const uint8_t* WholeSampleBlockView(const uint8_t* origin, ptrdiff_t stride, int32_t px, int32_t py,
                                           const ReferenceBounds* bounds, int32_t size) {
  ClampBlockPositionHalfPel(&px, &py, bounds, size);
  if (((px | py) & 1) != 0) return nullptr;
  return origin + static_cast<ptrdiff_t>(py >> 1) * stride + (px >> 1);
}

// w x h samples (w up to 16) of one interpolation, 2 * verticalHalf +
// horizontalHalf; r is the ready rounding value (RoundingOf). The SSE2
// member takes widths 8 and 16.
void InterpolateBlockPlain(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int w, int h,
                           int32_t interpolation, int32_t r);
void InterpolateBlockSse2(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int w, int h,
                          int32_t interpolation, int32_t r);

// The 8x8 interpolation set, indexed 2 * verticalHalf + horizontalHalf.
void Interp8x8FullPlain(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int32_t r);
void Interp8x8HPlain(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int32_t r);
void Interp8x8VPlain(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int32_t r);
void Interp8x8HVPlain(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int32_t r);
void Interp8x8FullSse2(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int32_t r);
void Interp8x8HSse2(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int32_t r);
void Interp8x8VSse2(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int32_t r);
void Interp8x8HVSse2(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int32_t r);

// Block predictions (PredictBlockFn). The 8x8 and 16x16 members ignore
// `size`; PredictBlock takes 8 or 16.
void PredictBlockPlain(uint8_t* dst, const uint8_t* refOrigin, int32_t size, int32_t px, int32_t py, int32_t rc,
                       const ReferenceBounds* bounds, ptrdiff_t stride);
void PredictBlock8x8Plain(uint8_t* dst, const uint8_t* refOrigin, int32_t size, int32_t px, int32_t py, int32_t rc,
                          const ReferenceBounds* bounds, ptrdiff_t stride);
void PredictBlock16x16Plain(uint8_t* dst, const uint8_t* refOrigin, int32_t size, int32_t px, int32_t py,
                            int32_t rc, const ReferenceBounds* bounds, ptrdiff_t stride);
void PredictBlockSse2(uint8_t* dst, const uint8_t* refOrigin, int32_t size, int32_t px, int32_t py, int32_t rc,
                      const ReferenceBounds* bounds, ptrdiff_t stride);
void PredictBlock8x8Sse2(uint8_t* dst, const uint8_t* refOrigin, int32_t size, int32_t px, int32_t py, int32_t rc,
                         const ReferenceBounds* bounds, ptrdiff_t stride);
void PredictBlock16x16Sse2(uint8_t* dst, const uint8_t* refOrigin, int32_t size, int32_t px, int32_t py,
                           int32_t rc, const ReferenceBounds* bounds, ptrdiff_t stride);

// Chroma pair (PredictChromaPairFn): the position x + cx, y + cy is clamped
// into [left, right - 16] x [top, bottom - 16] (the luma bounds read as
// chroma half samples: the chroma bounds less 8 samples).
void PredictChromaPairPlain(uint8_t* dstCb, uint8_t* dstCr, const uint8_t* refCbOrigin, const uint8_t* refCrOrigin,
                            int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t rc, const ReferenceBounds* bounds,
                            ptrdiff_t chromaStride);
void PredictChromaPairSse2(uint8_t* dstCb, uint8_t* dstCr, const uint8_t* refCbOrigin, const uint8_t* refCrOrigin,
                           int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t rc, const ReferenceBounds* bounds,
                           ptrdiff_t chromaStride);

// One field's 8x4 Cb and Cr blocks at cb and cr (the same position in both
// planes, rows `fieldPitch` apart) in one pass, into rows 16 bytes apart;
// interpolation and r as for InterpolateBlock.
void InterpolateFieldChromaPairSse2(uint8_t* dstCb, uint8_t* dstCr, const uint8_t* cb, const uint8_t* cr,
                                    ptrdiff_t fieldPitch, int32_t interpolation, int32_t r);

// A not-coded macroblock copied from the reference: 16x16 luma at the
// integer position (x, y), clamped with size 16, and 8x8 chroma at
// ((x + 1) / 2, (y + 1) / 2). The destinations point at the macroblock and
// share the reference planes' strides.
void CopyMacroblockFullPel(const uint8_t* refY, const uint8_t* refCb, const uint8_t* refCr, int32_t x, int32_t y,
                           uint8_t* dstY, uint8_t* dstCb, uint8_t* dstCr, const ReferenceBounds* bounds,
                           ptrdiff_t lumaStride, ptrdiff_t chromaStride);

// Where a half-sample block starts and which interpolation it needs.
struct HalfSampleSource {
  const uint8_t* src;
  int32_t interpolation;  // 2 * verticalHalf + horizontalHalf
};
inline HalfSampleSource LocateHalfSample(const uint8_t* origin, ptrdiff_t stride, int32_t px, int32_t py) {
  return {origin + static_cast<ptrdiff_t>(py >> 1) * stride + (px >> 1), 2 * (py & 1) + (px & 1)};
}
// The ready rounding value of an interpolation for rounding control rc.
inline int32_t RoundingOf(int32_t interpolation, int32_t rc) { return (interpolation == 3 ? 2 : 1) - rc; }

}  // namespace mpeg4dec
