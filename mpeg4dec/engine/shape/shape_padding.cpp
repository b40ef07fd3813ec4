/*
 * Fills the samples outside an object in two steps: a boundary macroblock is completed from its
 * own opaque samples, then transparent macroblocks are filled from a neighbour's edge or with
 * grey. PadLayer holds the neighbour rules once for whole macroblocks and single fields, and
 * PadView hides the row spacing that differs between them. The status and padded flags in the
 * caller's MacroblockPadding array link one macroblock to the next. Macroblocks must come in
 * raster order, because each one looks only at its left and above neighbours and may still write
 * into them.
 */
#include "mpeg4dec/engine/shape/shape_padding.h"

#include <cstring>

namespace mpeg4dec {
namespace {

// The samples of one plane a padding layer covers, macroblock by macroblock:
// a whole macroblock, or one of its fields (every other row).
struct PadView {
  uint8_t* base = nullptr;
  ptrdiff_t rowStride = 0;  // between the rows of one macroblock (of one field)
  ptrdiff_t mbRowStep = 0;  // between macroblock rows
  int width = 0, rows = 0;

  uint8_t* Mb(int col, int row) const { return base + row * mbRowStep + col * width; }
  uint8_t* LastRow(int col, int row) const { return Mb(col, row) + (rows - 1) * rowStride; }
};

// A negative field selects whole macroblocks. For field 1 of a 16-sample plane the view starts one
// line down and has 8 rows 2 * stride apart, but still steps 16 * stride to the next macroblock
// row.
PadView MakeView(uint8_t* plane, ptrdiff_t stride, int size, int field) {
  if (field < 0) return PadView{plane, stride, size * stride, size, size};
  return PadView{plane + field * stride, 2 * stride, size * stride, size, size / 2};
}

// `column` points at a sample in the first row of the source macroblock. Each destination row
// repeats the sample at its own height, so both must lie in the same macroblock row.
void FillFromColumn(const PadView& v, uint8_t* dst, const uint8_t* column) {
  for (int r = 0; r < v.rows; ++r) std::memset(dst + r * v.rowStride, column[r * v.rowStride], v.width);
}

void FillFromRow(const PadView& v, uint8_t* dst, const uint8_t* source) {
  for (int r = 0; r < v.rows; ++r) std::memcpy(dst + r * v.rowStride, source, v.width);
}

void FillValue(const PadView& v, uint8_t* dst, uint8_t value) {
  for (int r = 0; r < v.rows; ++r) std::memset(dst + r * v.rowStride, value, v.width);
}

// Which status and padded flag of a macroblock a layer works on.
enum class LayerKind { Progressive, LumaField, ChromaField };

// One set of planes padded together with one status and padded flag per
// macroblock: the whole macroblock (Y, U, V and alpha), or one field of
// luma and alpha, or one field of U and V.
struct PadLayer {
  // Four slots hold the largest case, a progressive layer with alpha: Y, alpha, U and V.
  std::array<PadView, 4> views{};
  int viewCount = 0;
  LayerKind kind = LayerKind::Progressive;
  int field = 0;
  MacroblockPadding* modes = nullptr;
  const uint8_t* marked = nullptr;
  int mbWidth = 0, mbHeight = 0;
  uint8_t grey = 128;

  void Add(const PadView& v) { views[viewCount++] = v; }
  MacroblockPadding& Mode(int col, int row) const { return modes[row * mbWidth + col]; }
  bool Marked(int col, int row) const { return marked == nullptr || marked[row * mbWidth + col] != 0; }
  ShapeStatus Status(int col, int row) const {
    const MacroblockPadding& m = Mode(col, row);
    switch (kind) {
      case LayerKind::LumaField: return m.lumaField[field];
      case LayerKind::ChromaField: return m.chromaField[field];
      default: return m.status;
    }
  }
  bool& Padded(int col, int row) const {
    MacroblockPadding& m = Mode(col, row);
    switch (kind) {
      case LayerKind::LumaField: return m.lumaFieldPadded[field];
      case LayerKind::ChromaField: return m.chromaFieldPadded[field];
      default: return m.padded;
    }
  }
  bool TransparentUnpadded(int col, int row) const {
    return Marked(col, row) && Status(col, row) == kShapeTransparent && !Padded(col, row);
  }
  void Grey(int col, int row) const {
    for (int i = 0; i < viewCount; ++i) FillValue(views[i], views[i].Mb(col, row), grey);
    Padded(col, row) = true;
  }

  // A non-transparent macroblock (already padded inside) fills its
  // transparent left and above neighbours that nothing filled yet: the
  // left one row by row with this one's first sample of the row, the one
  // above column by column with this one's top sample.
  void NeighboursFrom(int col, int row) const {
    if (col > 0 && TransparentUnpadded(col - 1, row)) {
      for (int i = 0; i < viewCount; ++i) FillFromColumn(views[i], views[i].Mb(col - 1, row), views[i].Mb(col, row));
      Padded(col - 1, row) = true;
    }
    if (row > 0 && TransparentUnpadded(col, row - 1)) {
      for (int i = 0; i < viewCount; ++i) FillFromRow(views[i], views[i].Mb(col, row - 1), views[i].Mb(col, row));
      Padded(col, row - 1) = true;
    }
  }

  // A transparent macroblock takes its left neighbour's last column or its
  // above neighbour's bottom row; what its right and below neighbours can
  // no longer reach (the macroblock above when this one is transparent too,
  // the left one and this one in the last row and column) turns grey.
  void Transparent(int col, int row) const {
    // Only a non-transparent neighbour serves as a source, so filled values do not spread from one
    // transparent macroblock to the next. Its edge is complete by now, since it came earlier in
    // raster order and was padded inside then.
    if (col > 0 && Marked(col - 1, row) && Status(col - 1, row) != kShapeTransparent) {
      for (int i = 0; i < viewCount; ++i) {
        const PadView& v = views[i];
        FillFromColumn(v, v.Mb(col, row), v.Mb(col - 1, row) + v.width - 1);
      }
      Padded(col, row) = true;
    }
    if (row > 0 && Marked(col, row - 1)) {
      if (Status(col, row - 1) != kShapeTransparent) {
        // The left neighbour wins: the row above is used only when the left one gave nothing.
        if (!Padded(col, row)) {
          for (int i = 0; i < viewCount; ++i) FillFromRow(views[i], views[i].Mb(col, row), views[i].LastRow(col, row - 1));
          Padded(col, row) = true;
        }
      } else if (!Padded(col, row - 1)) {
        // Of the four neighbours of the macroblock above, this one comes last in raster order, so
        // nothing later can fill it.
        Grey(col, row - 1);
      }
    }
    if (row == mbHeight - 1) {
      // In the last row nothing lies below, so this right-hand neighbour was the left one's last
      // chance. A transparent macroblock in a middle column stays unfilled until its own right
      // neighbour is visited.
      if (col > 0 && TransparentUnpadded(col - 1, row)) Grey(col - 1, row);
      if (col == mbWidth - 1 && !Padded(col, row)) Grey(col, row);
    }
  }
};

PadLayer MakeLayer(const ShapePaddingPlanes& p, MacroblockPadding* modes, const uint8_t* marked, LayerKind kind,
                   int field) {
  PadLayer layer;
  layer.kind = kind;
  layer.field = field;
  layer.modes = modes;
  layer.marked = marked;
  layer.mbWidth = p.mbWidth;
  layer.mbHeight = p.mbHeight;
  layer.grey = p.grey;
  const int viewField = kind == LayerKind::Progressive ? -1 : field;
  // A progressive layer passes both tests and gets luma and chroma together. A field layer passes
  // just one, because luma and chroma fields have separate statuses.
  if (kind != LayerKind::ChromaField) {
    layer.Add(MakeView(p.y, p.lumaStride, 16, viewField));
    if (p.alpha != nullptr) layer.Add(MakeView(p.alpha, p.lumaStride, 16, viewField));
  }
  if (kind != LayerKind::LumaField) {
    layer.Add(MakeView(p.u, p.chromaStride, 8, viewField));
    layer.Add(MakeView(p.v, p.chromaStride, 8, viewField));
  }
  return layer;
}

// Fills the transparent samples of one row from the opaque ones; false
// when the row has none.
bool PadRow(uint8_t* s, const uint8_t* shape, int width) {
  // The last opaque position, -1 before the first one, so that a transparent run starts at
  // previous + 1 in either case.
  int previous = -1;
  for (int x = 0; x < width; ++x) {
    if (shape[x] == 0) continue;
    // With opaque samples 10 at x = 2 and 21 at x = 5, positions 0 and 1 take 10, while 3 and 4
    // take (10 + 21 + 1) >> 1 = 16.
    if (x > previous + 1) {
      const uint8_t value = previous < 0 ? s[x] : static_cast<uint8_t>((s[previous] + s[x] + 1) >> 1);
      std::memset(s + previous + 1, value, x - previous - 1);
    }
    previous = x;
  }
  if (previous < 0) return false;
  if (previous + 1 < width) std::memset(s + previous + 1, s[previous], width - previous - 1);
  return true;
}

}  // namespace

void RepetitivePad(uint8_t* samples, ptrdiff_t stride, const uint8_t* shape, ptrdiff_t shapeStride, int width,
                   int height) {
  bool filled[kMaxPadRows];
  // `filled` has one flag per row, so a taller area must be turned away before the loop writes to
  // it.
  if (height <= 0 || height > kMaxPadRows || width <= 0) return;
  bool anyEmpty = false, anyFilled = false;
  for (int r = 0; r < height; ++r) {
    filled[r] = PadRow(samples + r * stride, shape + r * shapeStride, width);
    anyEmpty |= !filled[r];
    anyFilled |= filled[r];
  }
  // Past this point at least one row is filled. The copies below rely on it: when the search
  // upwards runs out, the one downwards must end inside the area.
  if (!anyEmpty || !anyFilled) return;
  for (int r = 0; r < height; ++r) {
    // `filled` is not updated in this loop, so an empty row takes its values from rows that had
    // opaque samples and not from one filled here. With rows 2 and 5 filled, rows 3 and 4 both
    // become the mean of 2 and 5.
    if (filled[r]) continue;
    int above = r - 1, below = r + 1;
    while (above >= 0 && !filled[above]) --above;
    while (below < height && !filled[below]) ++below;
    uint8_t* row = samples + r * stride;
    if (above < 0) {
      std::memcpy(row, samples + below * stride, width);
    } else if (below >= height) {
      std::memcpy(row, samples + above * stride, width);
    } else {
      const uint8_t* a = samples + above * stride;
      const uint8_t* b = samples + below * stride;
      for (int x = 0; x < width; ++x) row[x] = static_cast<uint8_t>((a[x] + b[x] + 1) >> 1);
    }
  }
}

void RepetitivePadField(uint8_t* samples, ptrdiff_t stride, const uint8_t* shape, ptrdiff_t shapeStride, int size) {
  RepetitivePad(samples, 2 * stride, shape, 2 * shapeStride, size, size / 2);
}

ShapePadder::ShapePadder(const ShapePaddingPlanes& planes, MacroblockPadding* modes, const uint8_t* marked)
    : planes_(planes), modes_(modes), marked_(marked) {}

void ShapePadder::PadBoundaryMb(int col, int row, const uint8_t* bab, const uint8_t* chromaShape) {
  const ShapePaddingPlanes& p = planes_;
  const ptrdiff_t luma = ptrdiff_t{row} * 16 * p.lumaStride + col * 16;
  const ptrdiff_t chroma = ptrdiff_t{row} * 8 * p.chromaStride + col * 8;
  RepetitivePad(p.y + luma, p.lumaStride, bab, 16, 16, 16);
  RepetitivePad(p.u + chroma, p.chromaStride, chromaShape, 8, 8, 8);
  RepetitivePad(p.v + chroma, p.chromaStride, chromaShape, 8, 8, 8);
  // Alpha has the geometry of luma, so it takes the same offset and BAB.
  if (p.alpha != nullptr) RepetitivePad(p.alpha + luma, p.lumaStride, bab, 16, 16, 16);
}

void ShapePadder::PadNeighboursFrom(int col, int row) {
  // The layer can be rebuilt for each call because it holds only pointers and geometry; what must
  // last between macroblocks is in `modes_`.
  MakeLayer(planes_, modes_, marked_, LayerKind::Progressive, 0).NeighboursFrom(col, row);
}

void ShapePadder::PadTransparentMb(int col, int row) {
  MakeLayer(planes_, modes_, marked_, LayerKind::Progressive, 0).Transparent(col, row);
}

void ShapePadder::PadMacroblock(int col, int row, const uint8_t* bab, const uint8_t* chromaShape) {
  const ShapeStatus status = modes_[row * planes_.mbWidth + col].status;
  // This must come before the neighbours are filled: they copy this macroblock's edge samples,
  // which are not all set until then. The caller has to store the status in `modes_` before the
  // call.
  if (status == kShapeBoundary) PadBoundaryMb(col, row, bab, chromaShape);
  if (status == kShapeTransparent)
    PadTransparentMb(col, row);
  else
    PadNeighboursFrom(col, row);
}

// Runs four layers, luma and chroma of each field, in one raster pass. The statuses of a
// macroblock are worked out just before its layers run, which is early enough because the layers
// look only at macroblocks to the left and above.
void ShapePadder::PadVopFields() {
  const ShapePaddingPlanes& p = planes_;
  PadLayer luma[2], chroma[2];
  for (int f = 0; f < 2; ++f) {
    luma[f] = MakeLayer(p, modes_, marked_, LayerKind::LumaField, f);
    chroma[f] = MakeLayer(p, modes_, marked_, LayerKind::ChromaField, f);
  }
  uint8_t chromaShape[64];
  for (int row = 0; row < p.mbHeight; ++row) {
    for (int col = 0; col < p.mbWidth; ++col) {
      if (marked_ != nullptr && marked_[row * p.mbWidth + col] == 0) continue;
      MacroblockPadding& m = modes_[row * p.mbWidth + col];
      const uint8_t* bab = p.shape + ptrdiff_t{row} * 16 * p.shapeStride + col * 16;
      MakeChromaShapeFields(bab, p.shapeStride, chromaShape);
      // Clearing the flags on arrival loses nothing: within this pass they are set while the
      // macroblock itself or a later one is visited.
      m.lumaFieldPadded = {};
      m.chromaFieldPadded = {};
      for (int f = 0; f < 2; ++f) {
        m.lumaField[f] = ShapeAreaStatus(bab + f * p.shapeStride, 2 * p.shapeStride, 16, 8);
        // The rows of the chroma shape alternate between the fields, so field f starts at row f
        // and has 4 rows of 8 samples at stride 16.
        m.chromaField[f] = ShapeAreaStatus(chromaShape + f * 8, 16, 8, 4);
      }
      for (int f = 0; f < 2; ++f) {
        for (PadLayer* layer : {&luma[f], &chroma[f]}) {
          const bool isLuma = layer->kind == LayerKind::LumaField;
          const ShapeStatus status = layer->Status(col, row);
          if (status == kShapeTransparent) {
            layer->Transparent(col, row);
            continue;
          }
          if (status == kShapeBoundary) {
            const uint8_t* shape = isLuma ? bab : chromaShape;
            const ptrdiff_t shapeStride = isLuma ? p.shapeStride : 8;
            // The planes of one layer share one shape: luma and alpha use a field of the BAB, U
            // and V a field of the chroma shape.
            for (int i = 0; i < layer->viewCount; ++i) {
              const PadView& v = layer->views[i];
              RepetitivePad(v.Mb(col, row), v.rowStride, shape + f * shapeStride, 2 * shapeStride, v.width, v.rows);
            }
          }
          layer->NeighboursFrom(col, row);
        }
      }
    }
  }
}

// Here `marked` must be given, unlike in ShapePadder, where null stands for the whole picture.
void PadSpritePiece(const ShapePaddingPlanes& planes, MacroblockPadding* modes, const uint8_t* marked) {
  ShapePadder padder(planes, modes, marked);
  uint8_t bab[256], chromaShape[64];
  for (int row = 0; row < planes.mbHeight; ++row) {
    for (int col = 0; col < planes.mbWidth; ++col) {
      if (marked[row * planes.mbWidth + col] == 0) continue;
      const uint8_t* source = planes.shape + ptrdiff_t{row} * 16 * planes.shapeStride + col * 16;
      // PadMacroblock expects the BAB packed at stride 16, while the shape plane has its own
      // stride, hence the copy.
      for (int r = 0; r < 16; ++r) std::memcpy(bab + r * 16, source + r * planes.shapeStride, 16);
      MakeChromaShape(bab, 16, chromaShape);
      MacroblockPadding& m = modes[row * planes.mbWidth + col];
      // PadMacroblock chooses its path by this status, and a padded flag left set would keep later
      // neighbours from filling the macroblock.
      m.status = ShapeAreaStatus(bab, 16, 16, 16);
      m.padded = false;
      padder.PadMacroblock(col, row, bab, chromaShape);
    }
  }
}

}  // namespace mpeg4dec
