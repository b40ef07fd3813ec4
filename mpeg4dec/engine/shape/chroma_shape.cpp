/*
 * Reduces a 16x16 shape block to an 8x8 chroma shape by OR-ing four luma samples per chroma
 * sample, and classifies any area by counting its non-zero samples.
 */
#include "mpeg4dec/engine/shape/chroma_shape.h"

namespace mpeg4dec {

void MakeChromaShape(const uint8_t* bab, ptrdiff_t babStride, uint8_t* chroma) {
  for (int y = 0; y < 8; ++y) {
    const uint8_t* top = bab + 2 * y * babStride;
    const uint8_t* bottom = top + babStride;
    for (int x = 0; x < 8; ++x) {
      const bool opaque = (top[2 * x] | top[2 * x + 1] | bottom[2 * x] | bottom[2 * x + 1]) != 0;
      chroma[y * 8 + x] = opaque ? 255 : 0;
    }
  }
}

void MakeChromaShapeFields(const uint8_t* bab, ptrdiff_t babStride, uint8_t* chroma) {
  for (int y = 0; y < 8; ++y) {
    const int field = y & 1;
    const int k = y >> 1;
    // Chroma row 5 gives field 1 and k 2, so it reads luma rows 9 and 11, both odd.
    const uint8_t* first = bab + (4 * k + field) * babStride;
    const uint8_t* second = first + 2 * babStride;
    for (int x = 0; x < 8; ++x) {
      const bool opaque = (first[2 * x] | first[2 * x + 1] | second[2 * x] | second[2 * x + 1]) != 0;
      chroma[y * 8 + x] = opaque ? 255 : 0;
    }
  }
}

ShapeStatus ShapeAreaStatus(const uint8_t* shape, ptrdiff_t stride, int width, int height) {
  int opaque = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) opaque += shape[y * stride + x] != 0;
  // Transparent is tested first, so an area of zero size counts as transparent, not opaque.
  if (opaque == 0) return kShapeTransparent;
  return opaque == width * height ? kShapeOpaque : kShapeBoundary;
}

}  // namespace mpeg4dec
