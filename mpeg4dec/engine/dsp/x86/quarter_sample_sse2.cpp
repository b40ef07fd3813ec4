#include "mpeg4dec/engine/dsp/quarter_sample.h"

namespace mpeg4dec {

void InterpolateQuarterPelSse2(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int width,
                               int height, int32_t fx, int32_t fy, int32_t rc) {
  InterpolateQuarterPelPlain(dst, dstPitch, src, srcPitch, width, height, fx, fy, rc);
}

void PredictQuarterPelSse2(uint8_t* dst, const uint8_t* refOrigin, int32_t size, int32_t qx, int32_t qy, int32_t rc,
                           const ReferenceBounds* bounds, ptrdiff_t stride) {
  size = size > 8 ? 16 : 8;
  ClampBlockPositionQuarterPel(&qx, &qy, bounds, size);
  const uint8_t* src = refOrigin + static_cast<ptrdiff_t>(qy >> 2) * stride + (qx >> 2);
  InterpolateQuarterPelSse2(dst, 16, src, stride, size, size, qx & 3, qy & 3, rc);
}

}  // namespace mpeg4dec
