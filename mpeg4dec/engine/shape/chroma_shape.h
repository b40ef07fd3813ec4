#pragma once
// The chroma shape of a macroblock (which chroma samples belong to the
// object) and the transparency statuses of its fields, both derived from
// its 16x16 binary alpha block.

#include <cstddef>
#include <cstdint>

#include "mpeg4dec/engine/shape/bab_decoder.h"

namespace mpeg4dec {

// Progressive: a chroma sample is opaque (255) when any of its 2x2 luma
// shape samples is. `bab` is 16x16 at `babStride`, `chroma` 8x8 at 8.
void MakeChromaShape(const uint8_t* bab, ptrdiff_t babStride, uint8_t* chroma);
// Interlaced: chroma row 2k + f (field f) is opaque where either of the two
// horizontally adjacent samples of luma rows 4k + f and 4k + f + 2 is, so
// each chroma field comes from the same luma field.
void MakeChromaShapeFields(const uint8_t* bab, ptrdiff_t babStride, uint8_t* chroma);

// Status of the samples of a width x height area (non-zero is opaque).
ShapeStatus ShapeAreaStatus(const uint8_t* shape, ptrdiff_t stride, int width, int height);

}  // namespace mpeg4dec
