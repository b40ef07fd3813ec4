#pragma once
// The signatures of the decoder core's block kernels, reached through the
// DspTable. Conventions every member keeps:
// - Coefficient blocks are 64 int16 in raster order (index 8 * row +
//   column), 16-byte aligned.
// - Reference planes are passed as the pointer to the picture's sample
//   (0, 0) (FrameStore::Origin); the kernels read around it, into the
//   store's margins, only as far as the clamped position allows.
// - Strides of sample planes count bytes, strides of residual buffers
//   count int16 elements.
// - Kernels never allocate; reconstructed coefficients saturate to
//   -2048..2047 and samples to 0..255.

#include <cstddef>
#include <cstdint>

#include "mpeg4dec/engine/dsp/gmc_parameters.h"

namespace mpeg4dec {

// Where a prediction may be read from, in luma samples (right and bottom
// exclusive). The decoder supplies the VOP window widened by 32 samples on
// every side; a null pointer leaves positions unclamped.
struct ReferenceBounds {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// --- Dequantisation -------------------------------------------------------
// `matrix` is the layer's 64-entry weighting matrix in raster order (the H.263
// members ignore it). Source and destination never overlap; every output
// coefficient is written.
using DequantInterFn = void (*)(int16_t* dst, const int16_t* levels, int32_t qp, const uint8_t* matrix);
using DequantIntraFn = void (*)(int16_t* dst, const int16_t* levels, int32_t qp, int32_t dcScaler,
                                const uint8_t* matrix);
// H.263 reconstruction of coefficients start..63 kept to 16 bits without
// saturation (short-header intra path); entries below `start` are left.
using DequantFromIndexFn = void (*)(const int16_t* levels, int32_t start, int32_t qp, int16_t* dst);

// --- Inverse DCT ----------------------------------------------------------
// Always called as a pair on one block, both members from the same family:
// the transform works in place, then one store reads the block.
using IdctTransformFn = void (*)(int16_t* block);
using IdctStoreClampedFn = void (*)(const int16_t* block, uint8_t* dst, ptrdiff_t stride);
using IdctStoreInt16Fn = void (*)(const int16_t* block, int16_t* dst, ptrdiff_t strideElements);
// The int16 store's results added to the prediction at pred and clamped to
// bytes into dst (pred may be dst itself, with the same stride).
using IdctStoreAddFn = void (*)(const int16_t* block, const uint8_t* pred, ptrdiff_t predStride, uint8_t* dst,
                                ptrdiff_t stride);

// --- Block add, average, clear --------------------------------------------
// Prediction buffers: luma 16x16 bytes (pitch 16), chroma 8x8 (pitch 8);
// residual buffers the same shapes in int16. Writes clamp(p + r) to 0..255.
using AddResidualMacroblockFn = void (*)(uint8_t* dstY, uint8_t* dstU, uint8_t* dstV, const uint8_t* predY,
                                         const int16_t* residualY, const uint8_t* predU, const int16_t* residualU,
                                         const uint8_t* predV, const int16_t* residualV, ptrdiff_t lumaStride,
                                         ptrdiff_t chromaStride);
// (a + b + 1) >> 1 into the destination (8x8, or 16x16 as four quadrants).
using AverageBlockFn = void (*)(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* a, const uint8_t* b,
                                ptrdiff_t predStride);
// clamp(((a + b + 1) >> 1) + residual); `stride` counts bytes in both
// predictions and int16 elements in the residual.
using AverageAddBlockFn = void (*)(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* a, const uint8_t* b,
                                   const int16_t* residual, ptrdiff_t stride);
// Zeroes `bytes` bytes (a multiple of 64) of a coefficient block.
using ClearCoefficientBlockFn = void (*)(int16_t* block, size_t bytes);

// --- Half-sample motion compensation ---------------------------------------
// One 8x8 interpolation case. `r` is the ready rounding value: 1 - rc for the
// horizontal and vertical cases, 2 - rc for the diagonal one (the full copy
// ignores it). The table holds them indexed 2 * verticalHalf + horizontalHalf.
using Interp8x8Fn = void (*)(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int32_t r);
// A size x size block (8 or 16) at half-sample position (px, py) of a plane
// into a destination of pitch 16; the position is first clamped to the bounds
// (ClampBlockPositionHalfPel). rc is the rounding control, 0 or 1.
using PredictBlockFn = void (*)(uint8_t* dst, const uint8_t* refOrigin, int32_t size, int32_t px, int32_t py,
                                int32_t rc, const ReferenceBounds* bounds, ptrdiff_t stride);
// The 8x8 Cb and Cr predictions of a macroblock at luma position (x, y)
// (equal to its chroma position in half samples) with chroma vector (cx, cy)
// in half chroma samples, into destinations of pitch 8.
using PredictChromaPairFn = void (*)(uint8_t* dstCb, uint8_t* dstCr, const uint8_t* refCbOrigin,
                                     const uint8_t* refCrOrigin, int32_t x, int32_t y, int32_t cx, int32_t cy,
                                     int32_t rc, const ReferenceBounds* bounds, ptrdiff_t chromaStride);

// --- Quarter-sample motion compensation ------------------------------------
// A size x size luma block (8 or 16) at quarter-sample position (qx, qy) into
// a destination of pitch 16, with the 8-tap filter mirrored at the edges of
// the (size + 1)^2 source area it reads. The position is first clamped with
// ClampBlockPositionQuarterPel (bounds widened by 32 samples, as above).
using PredictQuarterPelFn = void (*)(uint8_t* dst, const uint8_t* refOrigin, int32_t size, int32_t qx, int32_t qy,
                                     int32_t rc, const ReferenceBounds* bounds, ptrdiff_t stride);
// Sixteen samples across and `height` (8 or 16) down at fractions fx, fy
// (0..3) from the integer sample `src`, into a destination of pitch 16, as
// 8x8 tiles each filtered on its own (mirrored at its own edges): the four
// blocks of a macroblock whose positions lie side by side, in one call.
using QuarterPelTilesFn = void (*)(uint8_t* dst, const uint8_t* src, ptrdiff_t srcPitch, int height, int32_t fx,
                                   int32_t fy, int32_t rc);

// --- Field prediction ------------------------------------------------------
// A 16x8 luma block from one field of a reference picture (`field` 0: the
// picture's even rows, 1: its odd rows). px counts half luma samples from
// the picture origin, py half field rows from the field's first row (the
// quarter-sample form: quarter samples and quarter field rows). Output rows
// are 32 bytes apart: the second field of a 16-pitch buffer starts at dst +
// 16. The position is clamped first (ClampFieldPositionHalfPel /
// ClampFieldPositionQuarterPel); callers deriving a chroma vector from the
// luma position clamp it themselves first, with the same function.
using PredictFieldBlockFn = void (*)(uint8_t* dst, const uint8_t* refOrigin, int32_t field, int32_t px, int32_t py,
                                     int32_t rc, const ReferenceBounds* bounds, ptrdiff_t stride);
// The 8x4 Cb and Cr blocks of one field: cx in half chroma samples from the
// picture origin, cy in half chroma field rows from the field's first row.
// Output rows 16 bytes apart (the second field of an 8-pitch buffer starts
// at dst + 8). The position is clamped to the luma bounds halved
// (ClampFieldChromaPosition).
using PredictFieldChromaFn = void (*)(uint8_t* dstCb, uint8_t* dstCr, const uint8_t* refCbOrigin,
                                      const uint8_t* refCrOrigin, int32_t field, int32_t cx, int32_t cy, int32_t rc,
                                      const ReferenceBounds* bounds, ptrdiff_t chromaStride);
// Both fields of a half-sample field macroblock in one call: per field, the
// reference field it reads with its luma position (as PredictFieldBlockFn)
// and its chroma position (as PredictFieldChromaFn), each clamped as those
// members clamp. Luma into a 16x16 buffer of pitch 16, chroma into two 8x8
// buffers of pitch 8, the bottom field's rows below the top's.
struct FieldBlockPosition {
  int32_t field = 0, px = 0, py = 0, cx = 0, cy = 0;
};
struct FieldReferencePlanes {
  const uint8_t *y = nullptr, *cb = nullptr, *cr = nullptr;
  ptrdiff_t lumaStride = 0, chromaStride = 0;
};
using PredictFieldMacroblockFn = void (*)(uint8_t* dstY, uint8_t* dstCb, uint8_t* dstCr,
                                          const FieldReferencePlanes& ref, const FieldBlockPosition* fields,
                                          int32_t rc, const ReferenceBounds* bounds);

// --- Overlapped block motion compensation ------------------------------------
// One of the five half-sample predictions of an overlapped 8x8 block: the
// reference sample at its integer position and its half-sample flags
// (LocateObmcSource clamps and locates one).
struct ObmcSource {
  const uint8_t* sample = nullptr;
  int32_t hx = 0, hy = 0;
};
enum ObmcNeighbour : int { kObmcCurrent, kObmcAbove, kObmcBelow, kObmcLeft, kObmcRight, kObmcSources };
// Writes the weighted 8x8 block (weights of the current, vertical and
// horizontal predictions adding up to 8) at dst with pitch dstPitch; one
// member per rounding control. `stride` is the reference plane's.
using ObmcBlockFn = void (*)(uint8_t* dst, ptrdiff_t dstPitch, const ObmcSource* sources, ptrdiff_t stride);

// --- Global motion compensation --------------------------------------------
// One macroblock warped from the reference by the VOP's transform
// (GmcParameters). x0, y0 are the block's top-left sample in the plane (16
// column, 16 row for luma; 8 column, 8 row for chroma); every tap is clamped
// into the picture (width x height, chroma the halved size), so nothing
// outside it is read. dst is the block's first sample in a picture of the
// reference's stride. blockWidth
// is 16 for luma and 8 for chroma and is not read. rounding is the VOP's
// rounding type. The luma kernels also add up the displacement X - s x and
// Y - s y of their 256 samples into sumX and sumY (set, not accumulated).
using GmcLumaFn = void (*)(uint8_t* dst, int32_t blockWidth, const uint8_t* ref, ptrdiff_t stride, int32_t x0,
                           int32_t y0, const GmcParameters& gmc, int32_t rounding, int64_t* sumX, int64_t* sumY);
using GmcChromaFn = void (*)(uint8_t* dst, int32_t blockWidth, const uint8_t* ref, ptrdiff_t stride, int32_t x0,
                             int32_t y0, const GmcParameters& gmc, int32_t rounding);

}  // namespace mpeg4dec
