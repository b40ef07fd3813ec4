/*
 * Declares the same set of conversions twice, once at global scope returning void and once in
 * yuv2rgb::checked returning Status. Within each set, the packed conversions share one
 * eight-argument signature and the planar ones share a nine-argument signature, so a caller can
 * select a conversion through one function pointer type per family. The two families space rows
 * differently: packed calls take the gap after a row, planar calls take the full step between
 * rows. The compiler cannot catch a mix-up, because both are ptrdiff_t.
 */
#pragma once
// The YUV-to-RGB conversion kernels: every picture of the suite's players
// reaches the screen through one of them. One kernel per input layout and
// RGB output layout, in two forms:
// - the bare kernel, which trusts its caller completely: the sizes must
//   keep to the limits the checked entry tests, or it reads and writes
//   outside the buffers;
// - the checked entry in yuv2rgb::checked, which refuses any call outside
//   those limits with a Status (writing nothing) and otherwise runs the
//   bare kernel.
//
// Packed kernels take the source, the destination, two pointers they do
// not read (callers pass null), width, height, then the destination pad
// and the source pad: bytes added to each pointer after a row beyond the
// row's own bytes. Planar kernels take the luma plane, the destination, the
// two chroma planes (Cr then Cb for the 4:2:0 layouts, Cb then Cr for
// YVU9), width, height, the destination pitch (the whole row step), the
// luma stride (chroma strides are a half or, for YVU9, a quarter of it) and
// flip: non-zero writes each later row one pitch lower in memory, for
// bottom-up bitmaps.
//
// Output pixels: RGB32 B, G, R, 0; RGB24 B, G, R; RGB565 and RGB555 little-
// endian words, truncated. Chroma is repeated over the pixels it covers,
// never interpolated.

#include <cstddef>
#include <cstdint>

#include "yuv2rgb/picture_conversion.h"

// YUY2 spends 2 source bytes per pixel, with two neighbouring pixels sharing one Cb and one Cr.
// For width 6 in a 16-byte source row, srcPad is 16 - 12 = 4; in a 32-byte RGB32 row, dstPad is 32
// - 24 = 8. Passing the 32-byte pitch as dstPad would step 56 bytes per row and skew the picture.
void Yuy2ToRgb32(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                 int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
// At 3 bytes per pixel the row often ends off a 4-byte boundary, so bitmaps with aligned rows need
// a pad: width 6 gives 18 bytes, and dstPad 2 brings the step to 20.
void Yuy2ToRgb24(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                 int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
// Truncation keeps the top 5, 6 and 5 bits of red, green and blue. R 255, G 128, B 64 becomes 31,
// 32, 8, which packs to 0xFC08 and lies in memory as 08 FC.
void Yuy2ToRgb565(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                  int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
// Green drops to 5 bits here, so red sits one bit lower than in RGB565. R 255, G 128, B 64 becomes
// 31, 16, 8, giving colour bits 0x7E08. Showing this output as RGB565 gives wrong colours although
// the row size is the same.
void Yuy2ToRgb555(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                  int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
// UYVY carries the same samples as YUY2 at the same 2 bytes per pixel, but chroma comes first in
// each byte pair. Pads worked out for YUY2 therefore hold here too, while choosing the wrong one
// of the two kernels reads luma as chroma.
void UyvyToRgb32(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                 int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
void UyvyToRgb24(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                 int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
void UyvyToRgb565(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                  int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
void UyvyToRgb555(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                  int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
// YVYU differs from YUY2 only in which chroma sample comes first in the 4-byte group. Picking the
// wrong one keeps the picture's shape and brightness pattern but swaps Cb and Cr, which shows as
// wrong hues.
void YvyuToRgb32(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                 int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
void YvyuToRgb24(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                 int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
void YvyuToRgb565(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                  int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
void YvyuToRgb555(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                  int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
// Y41P packs eight pixels into 12 bytes, with one Cb and Cr pair for each four pixels. A row of 16
// pixels takes 24 source bytes, so srcPad in a 32-byte row is 8, not the 0 that YUY2 would need.
void Y41pToRgb32(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                 int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
void Y41pToRgb24(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                 int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
void Y41pToRgb565(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                  int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
void Y41pToRgb555(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                  int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
// Y211 packs four pixels into 4 bytes: two luma samples, one Cb and one Cr. The source row thus
// has as many bytes as the picture has pixels, and srcPad for width 16 in a 20-byte row is 4.
void Y211ToRgb32(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                 int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
void Y211ToRgb24(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                 int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
void Y211ToRgb565(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                  int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
void Y211ToRgb555(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                  int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
// When a caller switches source layouts, srcPad has to be worked out again from the new row size,
// while dstPad depends only on the width and the output format and can stay as it was.
void Xyuv32ToRgb32(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
void Xyuv32ToRgb24(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
void Xyuv32ToRgb565(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                    int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
void Xyuv32ToRgb555(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                    int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
// CLJR fits four pixels into one 32-bit group: four 5-bit luma samples and two 6-bit chroma
// samples, 20 + 12 = 32 bits. Width 16 therefore reads 16 source bytes per row before srcPad is
// added.
void CljrToRgb32(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                 int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
void CljrToRgb24(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                 int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
void CljrToRgb565(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                  int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
void CljrToRgb555(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                  int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
// One sample of each chroma plane covers a block of 2 by 2 pixels. With lumaStride 16 and a 16 by
// 4 picture, luma takes 64 bytes and each chroma plane 8 * 2 = 16. For a source that stores Cb
// before Cr, such as I420, pass the second chroma plane as cr and the first as cb.
void Yv12ToRgb32(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width, int height,
                 ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip);
// dstPitch includes the pixels themselves, unlike dstPad: a tightly packed row of width 16 needs
// 48 here, where a packed kernel would take 0.
void Yv12ToRgb24(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width, int height,
                 ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip);
void Yv12ToRgb565(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width, int height,
                  ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip);
// With flip set, the distance down from the first written row grows by dstPitch each time: at
// width 16 and a tight pitch of 32, the fourth row starts 96 bytes below the first.
void Yv12ToRgb555(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width, int height,
                  ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip);
// In interlaced 4:2:0 the chroma rows alternate between the two fields: picture rows 0 and 2
// belong with chroma row 0, rows 1 and 3 with chroma row 1. The progressive pairing of rows 0 and
// 1 would mix colour from different moments wherever something moves. The arguments match the
// progressive form, so the caller must know which kind of picture it holds.
void Yv12InterlacedToRgb32(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width,
                           int height, ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip);
void Yv12InterlacedToRgb24(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width,
                           int height, ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip);
void Yv12InterlacedToRgb565(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width,
                            int height, ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip);
void Yv12InterlacedToRgb555(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width,
                            int height, ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip);
// The chroma pointers come in the opposite order from the YV12 kernels, yet the types are
// identical, so reusing a YV12 call compiles and swaps the colours. A contiguous YVU9 buffer
// stores Cr ahead of Cb, so its first chroma plane goes in the later argument.
void Yvu9ToRgb32(const uint8_t* luma, uint8_t* dst, const uint8_t* cb, const uint8_t* cr, int width, int height,
                 ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip);
void Yvu9ToRgb24(const uint8_t* luma, uint8_t* dst, const uint8_t* cb, const uint8_t* cr, int width, int height,
                 ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip);
// One chroma sample covers 4 by 4 pixels, so a lumaStride of 16 implies a chroma stride of 4, and
// a 16 by 4 picture has just 4 bytes in each chroma plane.
void Yvu9ToRgb565(const uint8_t* luma, uint8_t* dst, const uint8_t* cb, const uint8_t* cr, int width, int height,
                  ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip);
void Yvu9ToRgb555(const uint8_t* luma, uint8_t* dst, const uint8_t* cb, const uint8_t* cr, int width, int height,
                  ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip);

namespace yuv2rgb::checked {

// These entries reuse the global names, so inside this namespace an unqualified call finds the
// checked form, and the bare kernel needs a leading ::. The arguments carry no buffer lengths, so
// sizing the memory stays with the caller: width 16, height 4 in RGB32 with dstPad 0 needs 256
// destination bytes.
Status Yuy2ToRgb32(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
Status Yuy2ToRgb24(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
Status Yuy2ToRgb565(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                    int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
Status Yuy2ToRgb555(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                    int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
// Look at the returned Status before showing the destination: after a refusal it still holds
// whatever was there before the call, such as the previous picture.
Status UyvyToRgb32(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
Status UyvyToRgb24(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
Status UyvyToRgb565(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                    int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
Status UyvyToRgb555(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                    int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
Status YvyuToRgb32(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
Status YvyuToRgb24(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
Status YvyuToRgb565(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                    int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
Status YvyuToRgb555(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                    int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
// The Status return makes this a different function type from the bare kernel's, so a table of
// function pointers has to hold one form or the other.
Status Y41pToRgb32(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
Status Y41pToRgb24(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
Status Y41pToRgb565(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                    int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
Status Y41pToRgb555(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                    int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
Status Y211ToRgb32(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
Status Y211ToRgb24(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
Status Y211ToRgb565(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                    int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
Status Y211ToRgb555(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                    int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
Status Xyuv32ToRgb32(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                     int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
Status Xyuv32ToRgb24(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                     int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
Status Xyuv32ToRgb565(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                      int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
Status Xyuv32ToRgb555(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                      int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
Status CljrToRgb32(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
Status CljrToRgb24(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                   int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
Status CljrToRgb565(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                    int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
Status CljrToRgb555(const uint8_t* src, uint8_t* dst, const uint8_t* unused3, const uint8_t* unused4, int width,
                    int height, ptrdiff_t dstPad, ptrdiff_t srcPad);
// A refusal reaches the caller only through the Status, and the chroma order is no part of what
// the types can express: cr still comes before cb, as in the bare YV12 kernel.
Status Yv12ToRgb32(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width, int height,
                   ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip);
Status Yv12ToRgb24(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width, int height,
                   ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip);
Status Yv12ToRgb565(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width, int height,
                    ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip);
Status Yv12ToRgb555(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width, int height,
                    ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip);
Status Yv12InterlacedToRgb32(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width,
                             int height, ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip);
Status Yv12InterlacedToRgb24(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width,
                             int height, ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip);
Status Yv12InterlacedToRgb565(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width,
                              int height, ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip);
Status Yv12InterlacedToRgb555(const uint8_t* luma, uint8_t* dst, const uint8_t* cr, const uint8_t* cb, int width,
                              int height, ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip);
// As in the bare YVU9 kernels, cb comes before cr, so a caller that handles both planar layouts
// must swap the two pointers when it moves between them.
Status Yvu9ToRgb32(const uint8_t* luma, uint8_t* dst, const uint8_t* cb, const uint8_t* cr, int width, int height,
                   ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip);
Status Yvu9ToRgb24(const uint8_t* luma, uint8_t* dst, const uint8_t* cb, const uint8_t* cr, int width, int height,
                   ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip);
Status Yvu9ToRgb565(const uint8_t* luma, uint8_t* dst, const uint8_t* cb, const uint8_t* cr, int width, int height,
                    ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip);
Status Yvu9ToRgb555(const uint8_t* luma, uint8_t* dst, const uint8_t* cb, const uint8_t* cr, int width, int height,
                    ptrdiff_t dstPitch, ptrdiff_t lumaStride, int flip);

}  // namespace yuv2rgb::checked
