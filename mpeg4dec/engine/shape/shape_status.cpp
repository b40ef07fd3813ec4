/*
 * Derives the statuses and the chroma shape of a BabResult by running one area classifier over its
 * samples with different offsets, strides and sizes.
 */
#include "mpeg4dec/engine/shape/shape_status.h"

#include "mpeg4dec/engine/shape/chroma_shape.h"

namespace mpeg4dec {

void ComputeBlockStatus(BabResult& result) {
  // Block 3 starts at 8 * 16 + 8 = 136, which is row 8, column 8.
  for (int block = 0; block < 4; ++block)
    result.blockStatus[block] = ShapeAreaStatus(&result.bab[(block >> 1) * 8 * 16 + (block & 1) * 8], 16, 8, 8);
  result.status = ShapeAreaStatus(result.bab.data(), 16, 16, 16);
  result.blockStatus[4] = result.blockStatus[5] = result.status;
}

void ComputeChromaShape(BabResult& result, bool interlaced) {
  if (!interlaced) {
    MakeChromaShape(result.bab.data(), 16, result.chromaShape.data());
    return;
  }
  MakeChromaShapeFields(result.bab.data(), 16, result.chromaShape.data());
  for (int field = 0; field < 2; ++field) {
    result.lumaFieldStatus[field] = ShapeAreaStatus(&result.bab[field * 16], 32, 16, 8);
    result.chromaFieldStatus[field] = ShapeAreaStatus(&result.chromaShape[field * 8], 16, 8, 4);
  }
  // Blocks 0 and 1 are the halves of the even rows, 2 and 3 those of the odd rows.
  for (int block = 0; block < 4; ++block)
    result.fieldBlockStatus[block] = ShapeAreaStatus(&result.bab[(block >> 1) * 16 + (block & 1) * 8], 32, 8, 8);
}

}  // namespace mpeg4dec
