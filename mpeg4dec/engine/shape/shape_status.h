#pragma once
// Transparency of a macroblock, its blocks and fields, and the chroma
// shape, from the 16x16 BAB of a BabResult.

#include "mpeg4dec/engine/shape/bab_decoder.h"

namespace mpeg4dec {

// Transparent, opaque or boundary for `opaque` of `total` samples.
inline int8_t StatusOf(int opaque, int total) {
  return opaque == 0 ? kShapeTransparent : opaque == total ? kShapeOpaque : kShapeBoundary;
}

// Macroblock and block statuses (chroma blocks take the macroblock's).
void ComputeBlockStatus(BabResult& result);
// Chroma shape: a sample is opaque when any of its luma samples is; in
// interlaced VOPs the luma samples of the same field (chroma row 2k + f
// from luma rows 4k + f and 4k + f + 2).
void MakeChromaShape(BabResult& result);
void MakeChromaShapeFields(BabResult& result);
// Field statuses of luma (even and odd rows) and of the chroma shape.
void ComputeFieldStatus(BabResult& result);

}  // namespace mpeg4dec
