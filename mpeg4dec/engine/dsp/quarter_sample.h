#pragma once
// Quarter-sample motion compensation of luma: the 8-tap half-sample filter
// (20, -6, 3, -1) / 32 applied first along rows, then down columns of the
// row result, with quarter positions averaged with the nearer integer (or
// row-filtered) sample. The filter never reads past the (width + 1) x
// (height + 1) samples at the block's integer position: beyond them the
// line is mirrored (sample -1 is sample 0, -2 is 1, -3 is 2, and n + 1 is
// n, n + 2 is n - 1, n + 3 is n - 2). Rounding control rc lowers the
// filter's rounding term and the averages' by one.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "mpeg4dec/engine/dsp/kernel_types.h"

namespace mpeg4dec {

// qx into [4 (left - size) + 128, 4 right - 128], qy likewise: with bounds
// widened by 32 samples the block lies at most `size` samples beyond the
// picture, where the store's margins repeat its edge. No effect with null
// bounds.
// Always inlined, like PredictQuarterPelWith: the SIMD members' files are
// built for their own instruction sets, and no caller may end up in a copy
// built for another.
[[gnu::always_inline]] inline void ClampBlockPositionQuarterPel(int32_t* qx, int32_t* qy, const ReferenceBounds* bounds,
                                                                int32_t size) {
  if (!bounds) return;
  *qx = std::clamp(*qx, 4 * (bounds->left - size) + 128,
                   std::max(4 * (bounds->left - size) + 128, 4 * bounds->right - 128));
  *qy = std::clamp(*qy, 4 * (bounds->top - size) + 128,
                   std::max(4 * (bounds->top - size) + 128, 4 * bounds->bottom - 128));
}

// width x height samples (each up to 16) at fractions fx, fy (0..3) from the
// integer sample `src`, into dst at dstPitch. The plain member is the
// reference; the SSE2, SSSE3 and AVX2 members give its results.
using QuarterSampleInterpolation = void (*)(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch,
                                           int width, int height, int32_t fx, int32_t fy, int32_t rc);
void InterpolateQuarterPelPlain(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int width,
                                int height, int32_t fx, int32_t fy, int32_t rc);
void InterpolateQuarterPelSse2(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int width,
                               int height, int32_t fx, int32_t fy, int32_t rc);
void InterpolateQuarterPelSsse3(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int width,
                                int height, int32_t fx, int32_t fy, int32_t rc);
void InterpolateQuarterPelAvx2(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int width,
                               int height, int32_t fx, int32_t fy, int32_t rc);

// Clamps and locates a size x size block (8 or 16) and interpolates it with
// `interpolate` into a destination of pitch 16. Inline: each member's
// prediction calls its own interpolation directly.
[[gnu::always_inline]] inline void PredictQuarterPelWith(QuarterSampleInterpolation interpolate, uint8_t* dst,
                                                         const uint8_t* refOrigin, int32_t size, int32_t qx, int32_t qy,
                                                         int32_t rc, const ReferenceBounds* bounds, ptrdiff_t stride) {
  size = size > 8 ? 16 : 8;
  ClampBlockPositionQuarterPel(&qx, &qy, bounds, size);
  const uint8_t* src = refOrigin + static_cast<ptrdiff_t>(qy >> 2) * stride + (qx >> 2);
  interpolate(dst, 16, src, stride, size, size, qx & 3, qy & 3, rc);
}
// The tiles one by one with `interpolate`. Inline: each member's tiles call
// its own interpolation directly.
[[gnu::always_inline]] inline void InterpolateQuarterPelTilesWith(QuarterSampleInterpolation interpolate,
                                                                  uint8_t* dst, const uint8_t* src, ptrdiff_t srcPitch,
                                                                  int height, int32_t fx, int32_t fy, int32_t rc) {
  for (int y = 0; y < height; y += 8)
    for (int x = 0; x < 16; x += 8)
      interpolate(dst + 16 * y + x, 16, src + y * srcPitch + x, srcPitch, 8, 8, fx, fy, rc);
}
// QuarterPelTilesFn. The AVX2 member filters a row of both tiles at once.
void InterpolateQuarterPelTilesPlain(uint8_t* dst, const uint8_t* src, ptrdiff_t srcPitch, int height, int32_t fx,
                                     int32_t fy, int32_t rc);
void InterpolateQuarterPelTilesSse2(uint8_t* dst, const uint8_t* src, ptrdiff_t srcPitch, int height, int32_t fx,
                                    int32_t fy, int32_t rc);
void InterpolateQuarterPelTilesSsse3(uint8_t* dst, const uint8_t* src, ptrdiff_t srcPitch, int height, int32_t fx,
                                     int32_t fy, int32_t rc);
void InterpolateQuarterPelTilesAvx2(uint8_t* dst, const uint8_t* src, ptrdiff_t srcPitch, int height, int32_t fx,
                                    int32_t fy, int32_t rc);

// PredictQuarterPelFn: size 8 or 16, destination pitch 16.
void PredictQuarterPelPlain(uint8_t* dst, const uint8_t* refOrigin, int32_t size, int32_t qx, int32_t qy, int32_t rc,
                            const ReferenceBounds* bounds, ptrdiff_t stride);
void PredictQuarterPelSse2(uint8_t* dst, const uint8_t* refOrigin, int32_t size, int32_t qx, int32_t qy, int32_t rc,
                           const ReferenceBounds* bounds, ptrdiff_t stride);
void PredictQuarterPelSsse3(uint8_t* dst, const uint8_t* refOrigin, int32_t size, int32_t qx, int32_t qy, int32_t rc,
                            const ReferenceBounds* bounds, ptrdiff_t stride);
void PredictQuarterPelAvx2(uint8_t* dst, const uint8_t* refOrigin, int32_t size, int32_t qx, int32_t qy, int32_t rc,
                           const ReferenceBounds* bounds, ptrdiff_t stride);

}  // namespace mpeg4dec
