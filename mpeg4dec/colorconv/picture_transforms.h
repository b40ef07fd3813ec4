#pragma once
// Whole-picture transforms from a 4:2:0 picture (three 8-bit planes) to one
// output format in one call: a second conversion path beside the colour
// converter, which the engine keeps selected for its output type. Each
// comes in a plain version (table-driven, dithered 16-bit RGB) and an "MMX"
// version (16-bit saturating arithmetic, no dither); both are plain C++.
//
// The output is packed: rows of width × bytes per pixel follow each other
// (planar: the luma rows, then width / 2 bytes a row of each chroma plane).
// A positive height writes YUV outputs top-down and RGB outputs bottom-up;
// a negative height turns each around. Every pixel of every row is written:
// an odd width's last pixel and an odd height's last row take the last
// chroma column and row. Pictures narrower or lower than two pixels have no
// chroma sample and are left alone (except by the planar copies).

#include <cstddef>
#include <cstdint>

using PictureTransform = void (*)(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                                  ptrdiff_t lumaStride, ptrdiff_t chromaStride, int32_t width, int32_t height);

// The engine's output types for its transform selection.
enum class TransformType : int32_t {
  I420 = 0,
  Yv12 = 1,
  Yuy2 = 2,
  Yuyv = 3,  // bytes Y0, V, Y1, U
  Uyvy = 4,
  Bgr32 = 5,
  Bgr24 = 6,
  Rgb555 = 7,
  Rgb565 = 8,
};

// The type of an output FOURCC; codes the engine does not know count as YV12.
TransformType TransformTypeOfFourCc(uint32_t fourcc);

// The transform for `type` (plain, or the MMX column); for a code above 8
// the selection keeps `current`.
PictureTransform SelectPictureTransform(int32_t type, bool mmx, PictureTransform current);

void PlanarYuvCopy(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, ptrdiff_t, ptrdiff_t, int32_t, int32_t);
void PlanarYvuCopy(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, ptrdiff_t, ptrdiff_t, int32_t, int32_t);
void PackYuy2(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, ptrdiff_t, ptrdiff_t, int32_t, int32_t);
void PackYvyu(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, ptrdiff_t, ptrdiff_t, int32_t, int32_t);
void PackUyvy(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, ptrdiff_t, ptrdiff_t, int32_t, int32_t);
void PackYuy2Mmx(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, ptrdiff_t, ptrdiff_t, int32_t, int32_t);
void PackYvyuMmx(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, ptrdiff_t, ptrdiff_t, int32_t, int32_t);
void PackUyvyMmx(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, ptrdiff_t, ptrdiff_t, int32_t, int32_t);
void ToRgb32(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, ptrdiff_t, ptrdiff_t, int32_t, int32_t);
void ToRgb24(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, ptrdiff_t, ptrdiff_t, int32_t, int32_t);
void ToRgb555Dither(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, ptrdiff_t, ptrdiff_t, int32_t, int32_t);
void ToRgb565Dither(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, ptrdiff_t, ptrdiff_t, int32_t, int32_t);
void ToRgb32Mmx(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, ptrdiff_t, ptrdiff_t, int32_t, int32_t);
void ToRgb24Mmx(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, ptrdiff_t, ptrdiff_t, int32_t, int32_t);
void ToRgb555Mmx(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, ptrdiff_t, ptrdiff_t, int32_t, int32_t);
void ToRgb565Mmx(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, ptrdiff_t, ptrdiff_t, int32_t, int32_t);
