// Half-sample interpolation on SSE2, with the exact results of the plain
// members for either rounding control: two-sample averages as byte
// averages corrected by the odd bit, four-sample ones in 16-bit lanes.
#include <emmintrin.h>

#include <cstring>

#include "mpeg4dec/engine/dsp/half_sample.h"
#include "mpeg4dec/engine/dsp/x86/half_sample_rows.h"

namespace mpeg4dec {

namespace {

using sse2::InterpolateChromaPair;
using sse2::InterpolateRows;

// The mode is a template argument, so each of the four values yields its own function and no mode
// test is left to this wrapper. The wrapper also gives the row kernel a plain signature whose
// address fits the dispatch tables below.
template <int kInterpolation>
void InterpolateWidth8(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int rows, int32_t r) {
  InterpolateRows<8, kInterpolation>(dst, dstPitch, src, srcPitch, rows, r);
}
template <int kInterpolation>
void InterpolateWidth16(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int rows,
                        int32_t r) {
  InterpolateRows<16, kInterpolation>(dst, dstPitch, src, srcPitch, rows, r);
}

using BlockInterpolation = void (*)(uint8_t*, ptrdiff_t, const uint8_t*, ptrdiff_t, int, int32_t);
// Indexed by the interpolation code: 0 is the full-sample copy, 1 horizontal, 2 vertical, 3 both,
// as the Interp8x8 members below use them. The order of entries must stay in step with that code.
constexpr BlockInterpolation kWidth8[4] = {InterpolateWidth8<0>, InterpolateWidth8<1>, InterpolateWidth8<2>,
                                           InterpolateWidth8<3>};
constexpr BlockInterpolation kWidth16[4] = {InterpolateWidth16<0>, InterpolateWidth16<1>, InterpolateWidth16<2>,
                                            InterpolateWidth16<3>};

using ChromaPairInterpolation = void (*)(uint8_t*, uint8_t*, ptrdiff_t, const uint8_t*, const uint8_t*, ptrdiff_t,
                                         int32_t);
constexpr ChromaPairInterpolation kChromaPair[4] = {InterpolateChromaPair<0, 8>, InterpolateChromaPair<1, 8>,
                                                    InterpolateChromaPair<2, 8>, InterpolateChromaPair<3, 8>};
// Same order of modes as kChromaPair, but with 4 instead of 8 as the second template argument, for
// the blocks of a single field.
constexpr ChromaPairInterpolation kFieldChromaPair[4] = {InterpolateChromaPair<0, 4>, InterpolateChromaPair<1, 4>,
                                                         InterpolateChromaPair<2, 4>, InterpolateChromaPair<3, 4>};

}  // namespace

// The width only selects a table and is not passed on: w = 4 runs the 8-wide kernel and w = 12 the
// 16-wide one, so dst and src must have room for the full kernel width. The mask keeps the table
// index within 0..3.
void InterpolateBlockSse2(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int w, int h,
                          int32_t interpolation, int32_t r) {
  (w > 8 ? kWidth16 : kWidth8)[interpolation & 3](dst, dstPitch, src, srcPitch, h, r);
}

// This and the next three members fix the mode and a height of eight rows. They hand r to the
// kernel as it is, whereas PredictBlockSse2 first derives it from rc through RoundingOf.
void Interp8x8FullSse2(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int32_t r) {
  InterpolateWidth8<0>(dst, dstPitch, src, srcPitch, 8, r);
}
void Interp8x8HSse2(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int32_t r) {
  InterpolateWidth8<1>(dst, dstPitch, src, srcPitch, 8, r);
}
void Interp8x8VSse2(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int32_t r) {
  InterpolateWidth8<2>(dst, dstPitch, src, srcPitch, 8, r);
}
void Interp8x8HVSse2(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int32_t r) {
  InterpolateWidth8<3>(dst, dstPitch, src, srcPitch, 8, r);
}

void PredictBlockSse2(uint8_t* dst, const uint8_t* refOrigin, int32_t size, int32_t px, int32_t py, int32_t rc,
                      const ReferenceBounds* bounds, ptrdiff_t stride) {
  // Normalised before the clamp, because the clamp, the choice of table and the row count all
  // depend on the same size. A size of 8 or less becomes 8, anything larger 16.
  size = size > 8 ? 16 : 8;
  ClampBlockPositionHalfPel(&px, &py, bounds, size);
  const HalfSampleSource s = LocateHalfSample(refOrigin, stride, px, py);
  const BlockInterpolation* set = size == 16 ? kWidth16 : kWidth8;
  // The destination pitch is 16 for both sizes, so an 8x8 prediction fills the left half of eight
  // 16-byte rows. The mode indexes the table unmasked and must lie in 0..3.
  set[s.interpolation](dst, 16, s.src, stride, size, RoundingOf(s.interpolation, rc));
}

// The unnamed size argument is ignored; it keeps the signature equal to that of PredictBlockSse2.
void PredictBlock8x8Sse2(uint8_t* dst, const uint8_t* refOrigin, int32_t, int32_t px, int32_t py, int32_t rc,
                         const ReferenceBounds* bounds, ptrdiff_t stride) {
  PredictBlockSse2(dst, refOrigin, 8, px, py, rc, bounds, stride);
}

void PredictBlock16x16Sse2(uint8_t* dst, const uint8_t* refOrigin, int32_t, int32_t px, int32_t py, int32_t rc,
                           const ReferenceBounds* bounds, ptrdiff_t stride) {
  PredictBlockSse2(dst, refOrigin, 16, px, py, rc, bounds, stride);
}

void PredictChromaPairSse2(uint8_t* dstCb, uint8_t* dstCr, const uint8_t* refCbOrigin, const uint8_t* refCrOrigin,
                           int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t rc, const ReferenceBounds* bounds,
                           ptrdiff_t chromaStride) {
  int32_t px = x + cx, py = y + cy;
  // One clamp on the summed position, done before either plane is located, gives Cb and Cr the
  // same px and py and hence the same mode.
  ClampBlockPosition(&px, &py, bounds, 16);
  const HalfSampleSource cb = LocateHalfSample(refCbOrigin, chromaStride, px, py);
  const HalfSampleSource cr = LocateHalfSample(refCrOrigin, chromaStride, px, py);
  // Both planes are at the same position: one interpolation serves the pair.
  kChromaPair[cb.interpolation](dstCb, dstCr, 8, cb.src, cr.src, chromaStride, RoundingOf(cb.interpolation, rc));
}

void InterpolateFieldChromaPairSse2(uint8_t* dstCb, uint8_t* dstCr, const uint8_t* cb, const uint8_t* cr,
                                    ptrdiff_t fieldPitch, int32_t interpolation, int32_t r) {
  // A destination pitch of 16 is twice the 8 used by PredictChromaPairSse2, so the output lands on
  // every other row of an 8-byte-pitch block; a second call starting 8 bytes later fills the rows
  // between.
  kFieldChromaPair[interpolation & 3](dstCb, dstCr, 16, cb, cr, fieldPitch, r);
}

}  // namespace mpeg4dec
