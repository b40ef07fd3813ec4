/*
 * Plain scalar half-sample prediction. The block and chroma-pair functions clamp a position, split
 * it into a whole-sample address plus an interpolation index, turn the rounding control into a
 * ready rounding value and hand all three to one row loop. The fixed 8x8 functions enter that loop
 * directly, so their caller supplies the address and rounding value. The full-sample macroblock
 * copy shares only the clamping and moves bytes without filtering.
 */
#include "mpeg4dec/engine/dsp/half_sample.h"

#include <algorithm>
#include <cstring>

namespace mpeg4dec {

// Source and destination must not overlap, since the copy case uses memcpy. Horizontal cases read
// w + 1 columns and vertical ones h + 1 rows, so that extra column or row must be readable.
void InterpolateBlockPlain(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int w, int h,
                 int32_t interpolation, int32_t r) {
  for (int y = 0; y < h; ++y, dst += dstPitch, src += srcPitch) {
    const uint8_t* below = src + srcPitch;
    switch (interpolation) {
      case 0: std::memcpy(dst, src, static_cast<size_t>(w)); break;
      case 1:
        // No clamp is needed: two samples of 255 with r = 1 give 511 >> 1 = 255. Samples 10 and 11
        // give 11 with r = 1 but 10 with r = 0.
        for (int x = 0; x < w; ++x) dst[x] = static_cast<uint8_t>((src[x] + src[x + 1] + r) >> 1);
        break;
      case 2:
        for (int x = 0; x < w; ++x) dst[x] = static_cast<uint8_t>((src[x] + below[x] + r) >> 1);
        break;
      // Any index other than 0 to 2 lands here and reads all four neighbours.
      default:
        for (int x = 0; x < w; ++x)
          dst[x] = static_cast<uint8_t>((src[x] + src[x + 1] + below[x] + below[x + 1] + r) >> 2);
    }
  }
}

void Interp8x8FullPlain(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int32_t r) {
  InterpolateBlockPlain(dst, dstPitch, src, srcPitch, 8, 8, 0, r);
}
void Interp8x8HPlain(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int32_t r) {
  InterpolateBlockPlain(dst, dstPitch, src, srcPitch, 8, 8, 1, r);
}
void Interp8x8VPlain(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int32_t r) {
  InterpolateBlockPlain(dst, dstPitch, src, srcPitch, 8, 8, 2, r);
}
void Interp8x8HVPlain(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int32_t r) {
  InterpolateBlockPlain(dst, dstPitch, src, srcPitch, 8, 8, 3, r);
}

void PredictBlockPlain(uint8_t* dst, const uint8_t* refOrigin, int32_t size, int32_t px, int32_t py, int32_t rc,
                       const ReferenceBounds* bounds, ptrdiff_t stride) {
  size = size > 8 ? 16 : 8;
  // Clamping comes before the half-sample bits are read because it can change them: the upper
  // limit is even, so with right = 176 and size 16, px = 325 becomes 320, a whole-sample column
  // whose taps end at 175.
  ClampBlockPositionHalfPel(&px, &py, bounds, size);
  const HalfSampleSource s = LocateHalfSample(refOrigin, stride, px, py);
  // The destination pitch is 16 even for an 8x8 block.
  InterpolateBlockPlain(dst, 16, s.src, stride, size, size, s.interpolation, RoundingOf(s.interpolation, rc));
}

void PredictBlock8x8Plain(uint8_t* dst, const uint8_t* refOrigin, int32_t, int32_t px, int32_t py, int32_t rc,
                          const ReferenceBounds* bounds, ptrdiff_t stride) {
  PredictBlockPlain(dst, refOrigin, 8, px, py, rc, bounds, stride);
}

void PredictBlock16x16Plain(uint8_t* dst, const uint8_t* refOrigin, int32_t, int32_t px, int32_t py, int32_t rc,
                            const ReferenceBounds* bounds, ptrdiff_t stride) {
  PredictBlockPlain(dst, refOrigin, 16, px, py, rc, bounds, stride);
}

void PredictChromaPairPlain(uint8_t* dstCb, uint8_t* dstCr, const uint8_t* refCbOrigin, const uint8_t* refCrOrigin,
                            int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t rc, const ReferenceBounds* bounds,
                            ptrdiff_t chromaStride) {
  int32_t px = x + cx, py = y + cy;
  ClampBlockPosition(&px, &py, bounds, 16);
  const HalfSampleSource cb = LocateHalfSample(refCbOrigin, chromaStride, px, py);
  const HalfSampleSource cr = LocateHalfSample(refCrOrigin, chromaStride, px, py);
  // Both planes use the same position, so the Cb index gives the rounding for Cr too.
  const int32_t r = RoundingOf(cb.interpolation, rc);
  InterpolateBlockPlain(dstCb, 8, cb.src, chromaStride, 8, 8, cb.interpolation, r);
  InterpolateBlockPlain(dstCr, 8, cr.src, chromaStride, 8, 8, cr.interpolation, r);
}

void CopyMacroblockFullPel(const uint8_t* refY, const uint8_t* refCb, const uint8_t* refCr, int32_t x, int32_t y,
                           uint8_t* dstY, uint8_t* dstCb, uint8_t* dstCr, const ReferenceBounds* bounds,
                           ptrdiff_t lumaStride, ptrdiff_t chromaStride) {
  ClampBlockPosition(&x, &y, bounds, 16);
  const uint8_t* sy = refY + static_cast<ptrdiff_t>(y) * lumaStride + x;
  for (int r = 0; r < 16; ++r) std::memcpy(dstY + r * lumaStride, sy + r * lumaStride, 16);
  // Uses the clamped luma position, rounding odd values up: x = 5 gives chroma column 3, x = 4
  // gives 2.
  const ptrdiff_t c = static_cast<ptrdiff_t>((y + 1) / 2) * chromaStride + (x + 1) / 2;
  for (int r = 0; r < 8; ++r) {
    std::memcpy(dstCb + r * chromaStride, refCb + c + r * chromaStride, 8);
    std::memcpy(dstCr + r * chromaStride, refCr + c + r * chromaStride, 8);
  }
}

}  // namespace mpeg4dec
