#pragma once
// Whole-picture conversion for any layout pair, over a given row-kernel
// table: the row order, height tail, flip and chroma-row choice every named
// kernel shares, and the checks its checked entry makes.

#include <cstddef>
#include <cstdint>

#include "yuv2rgb/row_kernels.h"

namespace yuv2rgb {

// Why a checked entry refused a call; nothing is written then.
enum class Status { kOk, kNullPointer, kBadWidth, kBadHeight, kBadPitch };

// Rows of `width` pixels; after each row the source moves on by the row's
// bytes plus srcPad and the destination by the row's bytes plus dstPad.
void ConvertPacked(const RowKernels& k, Packed in, Output out, const uint8_t* src, uint8_t* dst, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad);

// Rows lumaStride apart in the luma plane, lumaStride / 2 (YVU9: / 4) in
// the chroma planes, dstPitch apart in the destination (upward with flip).
// Chroma row of picture row r: r / 2 (YV12); 2·(r / 4) + r mod 2 (YV12
// interlaced: rows 0 and 2 take chroma row 0, rows 1 and 3 chroma row 1);
// r / 4 (YVU9). The chroma planes hold height / 2 (YVU9: height / 4) rows;
// a last row beyond them takes the chroma row of the row above it in its
// field.
void ConvertPlanar(const RowKernels& k, Planar in, Output out, const uint8_t* luma, uint8_t* dst, const uint8_t* u,
                   const uint8_t* v, int width, int height, ptrdiff_t dstPitch, ptrdiff_t lumaStride, bool flip);

// The limits of the kernels: width at least 8 and a multiple of the
// layout's group, at least the rows one pass needs, pads and the part of a
// pitch or stride beyond the row not negative and even, planes present.
Status CheckPacked(Packed in, Output out, const uint8_t* src, const uint8_t* dst, int width, int height,
                   ptrdiff_t dstPad, ptrdiff_t srcPad);
Status CheckPlanar(Planar in, Output out, const uint8_t* luma, const uint8_t* dst, const uint8_t* u,
                   const uint8_t* v, int width, int height, ptrdiff_t dstPitch, ptrdiff_t lumaStride);

// Rows one pass of the layout needs at least.
constexpr int MinimumHeight(Planar p) { return p == Planar::kYv12 ? 2 : 4; }

}  // namespace yuv2rgb
