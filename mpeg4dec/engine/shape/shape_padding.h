#pragma once
// Padding of a VOP with arbitrary shape: the samples outside the object are
// filled so that motion compensation reading past the object's edge sees
// plausible values. Boundary blocks are padded by repeating their opaque
// samples, transparent macroblocks take the edge of a neighbour (left,
// above, right, below, in that order) or mid-grey when none reaches them.
// Progressive VOPs are padded macroblock by macroblock as they decode;
// interlaced VOPs field by field once the whole VOP is there.

#include <array>
#include <cstddef>
#include <cstdint>

#include "mpeg4dec/engine/shape/chroma_shape.h"

namespace mpeg4dec {

// Pads one width x height area in place: in each row, transparent runs
// (shape 0) take the opaque sample beside them, or the rounded mean of the
// two opaque samples around them; rows without an opaque sample then take
// the nearest such row above or below, or the mean of both. An area without
// any opaque sample, or taller than a macroblock, is left alone.
constexpr int kMaxPadRows = 16;
void RepetitivePad(uint8_t* samples, ptrdiff_t stride, const uint8_t* shape, ptrdiff_t shapeStride, int width,
                   int height);
// The same over one field of a size x size block: size / 2 rows at twice
// the strides, starting at the field's first row.
void RepetitivePadField(uint8_t* samples, ptrdiff_t stride, const uint8_t* shape, ptrdiff_t shapeStride, int size);

// What padding keeps per macroblock; cleared with the rest of the
// macroblock state at the start of every VOP.
struct MacroblockPadding {
  ShapeStatus status = kShapeTransparent;
  // Filled from a neighbour (or with grey) already.
  bool padded = false;
  // Interlaced VOPs: the luma and chroma statuses of the top and bottom
  // field and their padded flags.
  std::array<ShapeStatus, 2> lumaField{}, chromaField{};
  std::array<bool, 2> lumaFieldPadded{}, chromaFieldPadded{};
};

// The VOP's planes from the first sample of its first macroblock. Alpha is
// set for grey-scale shape only; the shape plane (0 transparent, else
// opaque) has the geometry of the luma plane.
struct ShapePaddingPlanes {
  uint8_t* y = nullptr;
  uint8_t* u = nullptr;
  uint8_t* v = nullptr;
  uint8_t* alpha = nullptr;
  const uint8_t* shape = nullptr;
  ptrdiff_t lumaStride = 0, chromaStride = 0, shapeStride = 0;
  int32_t mbWidth = 0, mbHeight = 0;
  uint8_t grey = 128;
};

// Pads the macroblocks of one VOP (or of one static sprite piece, whose
// map marks the macroblocks decoded in it: padding then reaches from and
// into marked neighbours only). `modes` holds mbWidth x mbHeight entries in
// raster order; `marked`, when given, as many flags.
class ShapePadder {
 public:
  ShapePadder(const ShapePaddingPlanes& planes, MacroblockPadding* modes, const uint8_t* marked = nullptr);

  // Progressive VOPs, once per macroblock in raster order after it is
  // decoded: a boundary macroblock is padded with its BAB (16x16, stride
  // 16) and chroma shape (8x8, stride 8), then a non-transparent one fills
  // its transparent left and above neighbours; a transparent one is filled
  // from its left or above neighbour or grey-fills what nothing else will
  // reach.
  void PadMacroblock(int col, int row, const uint8_t* bab, const uint8_t* chromaShape);
  void PadBoundaryMb(int col, int row, const uint8_t* bab, const uint8_t* chromaShape);
  void PadNeighboursFrom(int col, int row);
  void PadTransparentMb(int col, int row);

  // Interlaced VOPs, after the last macroblock: each field of each
  // macroblock padded from the same field of its neighbours, with the
  // statuses taken from the shape plane.
  void PadVopFields();

  const ShapePaddingPlanes& Planes() const { return planes_; }

 private:
  const ShapePaddingPlanes planes_;
  MacroblockPadding* modes_;
  const uint8_t* marked_;
};

// Pads the macroblocks a static sprite piece decoded (`marked`), taking
// each one's BAB from the shape plane.
void PadSpritePiece(const ShapePaddingPlanes& planes, MacroblockPadding* modes, const uint8_t* marked);

}  // namespace mpeg4dec
