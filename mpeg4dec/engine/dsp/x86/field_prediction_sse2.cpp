// Both fields of a half-sample field macroblock on SSE2 in one call: the
// limits worked out once, the interpolations inline, each field's luma and
// chroma case picked once.
#include <climits>

#include "mpeg4dec/engine/dsp/field_prediction.h"
#include "mpeg4dec/engine/dsp/half_sample.h"
#include "mpeg4dec/engine/dsp/x86/half_sample_rows.h"

namespace mpeg4dec {

namespace {

using sse2::InterpolateChromaPair;
using sse2::InterpolateRows;

constexpr FieldPositionLimits kUnlimited{INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX};

// 16x8 luma samples of one field, every other row of the destination.
inline void LumaField(uint8_t* dst, const uint8_t* src, ptrdiff_t fieldPitch, int32_t interpolation, int32_t r) {
  switch (interpolation) {
    case 0: InterpolateRows<16, 0, 8>(dst, 32, src, fieldPitch, 8, r); break;
    case 1: InterpolateRows<16, 1, 8>(dst, 32, src, fieldPitch, 8, r); break;
    case 2: InterpolateRows<16, 2, 8>(dst, 32, src, fieldPitch, 8, r); break;
    default: InterpolateRows<16, 3, 8>(dst, 32, src, fieldPitch, 8, r); break;
  }
}

// The 8x4 Cb and Cr samples of one field, every other row of the destinations.
inline void ChromaField(uint8_t* dstCb, uint8_t* dstCr, const uint8_t* cb, const uint8_t* cr, ptrdiff_t fieldPitch,
                        int32_t interpolation, int32_t r) {
  switch (interpolation) {
    case 0: InterpolateChromaPair<0, 4>(dstCb, dstCr, 16, cb, cr, fieldPitch, r); break;
    case 1: InterpolateChromaPair<1, 4>(dstCb, dstCr, 16, cb, cr, fieldPitch, r); break;
    case 2: InterpolateChromaPair<2, 4>(dstCb, dstCr, 16, cb, cr, fieldPitch, r); break;
    default: InterpolateChromaPair<3, 4>(dstCb, dstCr, 16, cb, cr, fieldPitch, r); break;
  }
}

// Inline into the member: the limits and planes stay in registers for the
// second field.
[[gnu::always_inline]] inline void PredictField(uint8_t* dstY, uint8_t* dstCb, uint8_t* dstCr,
                                                const FieldReferencePlanes& ref, FieldBlockPosition p,
                                                const FieldPositionLimits& lumaLimits,
                                                const FieldPositionLimits& chromaLimits, int32_t rc) {
  LimitFieldPositions(&p.px, &p.py, lumaLimits);
  LimitFieldPositions(&p.cx, &p.cy, chromaLimits);
  const int32_t luma = 2 * (p.py & 1) + (p.px & 1), chroma = 2 * (p.cy & 1) + (p.cx & 1);
  LumaField(dstY, FieldRow(ref.y, p.field, p.py >> 1, ref.lumaStride) + (p.px >> 1), 2 * ref.lumaStride, luma,
            RoundingOf(luma, rc));
  const ptrdiff_t column = p.cx >> 1;
  ChromaField(dstCb, dstCr, FieldRow(ref.cb, p.field, p.cy >> 1, ref.chromaStride) + column,
              FieldRow(ref.cr, p.field, p.cy >> 1, ref.chromaStride) + column, 2 * ref.chromaStride, chroma,
              RoundingOf(chroma, rc));
}

}  // namespace

void PredictFieldMacroblockSse2(uint8_t* dstY, uint8_t* dstCb, uint8_t* dstCr, const FieldReferencePlanes& ref,
                                const FieldBlockPosition* fields, int32_t rc, const ReferenceBounds* bounds) {
  // Everything read before the first store: the compiler cannot tell the
  // destinations from the inputs.
  const FieldReferencePlanes planes = ref;
  const FieldBlockPosition top = fields[0], bottom = fields[1];
  const FieldPositionLimits luma = bounds ? HalfPelFieldLimits(*bounds) : kUnlimited;
  const FieldPositionLimits chroma = bounds ? ChromaFieldLimits(*bounds) : kUnlimited;
  PredictField(dstY, dstCb, dstCr, planes, top, luma, chroma, rc);
  PredictField(dstY + 16, dstCb + 8, dstCr + 8, planes, bottom, luma, chroma, rc);
}

}  // namespace mpeg4dec
