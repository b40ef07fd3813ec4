#pragma once
// Transparency of a macroblock, its blocks and fields, and its chroma
// shape, from the 16x16 BAB of a BabResult.

#include "mpeg4dec/engine/shape/bab_decoder.h"

namespace mpeg4dec {

// Macroblock and block statuses (chroma blocks take the macroblock's).
void ComputeBlockStatus(BabResult& result);
// The chroma shape (field-wise in interlaced VOPs) and, for interlaced
// VOPs, the statuses of the luma fields (even and odd rows), of the chroma
// fields and of the field blocks of field DCT.
void ComputeChromaShape(BabResult& result, bool interlaced);

}  // namespace mpeg4dec
