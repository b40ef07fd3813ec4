#include "mpeg4dec/engine/shape/shape_status.h"

#include "mpeg4dec/engine/shape/chroma_shape.h"

namespace mpeg4dec {

void ComputeBlockStatus(BabResult& result) {
  int total = 0;
  for (int block = 0; block < 4; ++block) {
    const int top = (block >> 1) * 8, left = (block & 1) * 8;
    int opaque = 0;
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) opaque += result.bab[(top + r) * 16 + left + c] != 0;
    result.blockStatus[block] = StatusOf(opaque, 64);
    total += opaque;
  }
  result.status = StatusOf(total, 256);
  result.blockStatus[4] = result.blockStatus[5] = result.status;
}

void MakeChromaShape(BabResult& result) { MakeChromaShape(result.bab.data(), 16, result.chromaShape.data()); }

void MakeChromaShapeFields(BabResult& result) {
  MakeChromaShapeFields(result.bab.data(), 16, result.chromaShape.data());
}

void ComputeFieldStatus(BabResult& result) {
  for (int field = 0; field < 2; ++field) {
    int luma = 0, chroma = 0;
    for (int r = field; r < 16; r += 2)
      for (int c = 0; c < 16; ++c) luma += result.bab[r * 16 + c] != 0;
    for (int r = field; r < 8; r += 2)
      for (int c = 0; c < 8; ++c) chroma += result.chromaShape[r * 8 + c] != 0;
    result.lumaFieldStatus[field] = StatusOf(luma, 128);
    result.chromaFieldStatus[field] = StatusOf(chroma, 32);
  }
}

}  // namespace mpeg4dec
