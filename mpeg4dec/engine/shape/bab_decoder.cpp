/*
 * Turns the coded shape of one macroblock into a 16x16 mask by one of three routes: a uniform
 * fill, arithmetic-decoded samples, or a copy of the previous shape displaced by a vector. The
 * routes meet in Finish, which writes the mask to the shape plane and records the type and vector
 * that later macroblocks use as context. BeginVop must come before the first macroblock, and
 * EndVop keeps the type grid that selects code tables in the next P-VOP. Damaged codes set
 * vopError while decoding carries on with a substitute value.
 */
#include "mpeg4dec/engine/shape/bab_decoder.h"

#include <algorithm>

#include "mpeg4dec/engine/shape/bab_cae.h"
#include "mpeg4dec/engine/shape/shape_status.h"
#include "mpeg4dec/engine/standard_tables.h"

namespace mpeg4dec {

namespace {

// Shape vectors grow by at most 16 per macroblock from their predictions;
// holding them within the picture's reach keeps the arithmetic in range.
constexpr int32_t kShapeVectorLimit = 1 << 13;

}  // namespace

// Marking the whole grid as not decoded keeps stale entries from passing as neighbours. The
// previous grid is left alone, as DecodeBabP still reads it.
void BabDecoder::BeginVop(const ShapeVopSetup& setup) {
  setup_ = setup;
  packetStart_ = 0;
  const size_t count = static_cast<size_t>(std::max(setup.mbCols, 0)) * static_cast<size_t>(std::max(setup.mbRows, 0));
  types_.assign(count, kBabNotDecoded);
  shapeVectors_.assign(count, MotionVector{});
}

// The grid's dimensions are saved with it, since the next VOP may have another size and
// PreviousBabType clamps to these.
void BabDecoder::EndVop() {
  previousTypes_ = types_;
  previousCols_ = setup_.mbCols;
  previousRows_ = setup_.mbRows;
}

int8_t BabDecoder::BabTypeAt(int32_t col, int32_t row) const {
  if (col < 0 || row < 0 || col >= setup_.mbCols || row >= setup_.mbRows) return kBabNotDecoded;
  return types_[static_cast<size_t>(row) * setup_.mbCols + col];
}

void BabDecoder::RestoreBabType(int32_t col, int32_t row, int8_t type) {
  if (col < 0 || row < 0 || col >= setup_.mbCols || row >= setup_.mbRows) return;
  types_[static_cast<size_t>(row) * setup_.mbCols + col] = type;
}

// Raster order decides packet membership: with 11 columns and a packet starting at 15, macroblock
// (5, 1) has index 16, so its left neighbour (15) is available and the one above (5) is not.
bool BabDecoder::Available(int32_t col, int32_t row) const {
  if (col < 0 || row < 0 || col >= setup_.mbCols || row >= setup_.mbRows) return false;
  const int32_t index = row * setup_.mbCols + col;
  return index >= packetStart_ && types_[static_cast<size_t>(index)] != kBabNotDecoded;
}

// The co-located macroblock of the previous VOP, clamped into its grid; a
// VOP with no decoded predecessor counts as transparent.
int8_t BabDecoder::PreviousBabType(int32_t col, int32_t row) const {
  if (previousCols_ <= 0 || previousRows_ <= 0 || previousTypes_.empty()) return kBabTransparent;
  col = std::clamp(col, 0, previousCols_ - 1);
  row = std::clamp(row, 0, previousRows_ - 1);
  const int8_t type = previousTypes_[static_cast<size_t>(row) * previousCols_ + col];
  return type == kBabNotDecoded ? static_cast<int8_t>(kBabTransparent) : type;
}

// Negative dx needs its own case because dx / 16 truncates towards zero, and -8 / 16 would name
// the current macroblock. The current macroblock and the one to its right stay 0.
void BabDecoder::Neighbourhood(int32_t col, int32_t row, ShapeNeighbourhood& around) const {
  const ShapePlaneView& plane = setup_.plane;
  const int32_t x = plane.left + col * 16, y = plane.top + row * 16;
  for (int dy = -ShapeNeighbourhood::kTop; dy < ShapeNeighbourhood::kRows - ShapeNeighbourhood::kTop; ++dy)
    for (int dx = -ShapeNeighbourhood::kLeft; dx < ShapeNeighbourhood::kCols - ShapeNeighbourhood::kLeft; ++dx) {
      // Only the macroblocks above and the one to the left are decoded
      // neighbours.
      const int32_t ncol = col + (dx < 0 ? -1 : dx / 16), nrow = row + (dy < 0 ? -1 : 0);
      const bool neighbour = nrow < row || ncol < col;
      const bool opaque = neighbour && Available(ncol, nrow) && plane.Contains(x + dx, y + dy) &&
                          plane.data[(y + dy - plane.top) * plane.stride + (x + dx - plane.left)] != 0;
      around.At(dy, dx) = opaque;
    }
}

// Starting one sample up and left makes the 18x18 window include the 1-sample border, and the row
// step of 18 matches McBab at n = 16. With the plane at (0, 0), col 2, row 1 and v = (3, -2), the
// window starts at (34, 13).
McBab BabDecoder::FetchMcBab(int32_t col, int32_t row, const MotionVector& v) const {
  const ShapePlaneView& previous = setup_.previous;
  const int32_t x = setup_.plane.left + col * 16 + v.x - 1, y = setup_.plane.top + row * 16 + v.y - 1;
  McBab mc;
  for (int r = 0; r < 18; ++r)
    for (int c = 0; c < 18; ++c) {
      const int32_t px = x + c, py = y + r;
      mc.s[r * 18 + c] = previous.Contains(px, py) &&
                         previous.data[(py - previous.top) * previous.stride + (px - previous.left)] != 0;
    }
  return mc;
}

void BabDecoder::Fill(int32_t col, int32_t row, uint8_t value, BabResult& out) {
  out.bab.fill(value);
  Finish(col, row, out);
}

void BabDecoder::DecodeCaeBab(CoreBitReader& reader, int32_t& vopError, int32_t col, int32_t row, const McBab* mc,
                              BabResult& out) {
  // Bit 0 keeps 16 samples per side, 10 gives 8 and 11 gives 4; with changeConvRatioDisable set,
  // no ratio bit is read.
  int n = 16;
  if (!setup_.changeConvRatioDisable && reader.ReadBit()) n = reader.ReadBit() ? 4 : 8;
  const bool horizontal = reader.ReadBit() != 0;
  ShapeNeighbourhood around;
  Neighbourhood(col, row, around);
  BorderedBab bab;
  bab.n = n;
  FormBabBorder(around, bab);
  McBab motion;
  if (mc) motion = DownsampleMcBab(*mc, n);
  // The border is formed in picture orientation, then both blocks are turned together so that
  // inter contexts pair matching samples. Without mc, motion is an unused blank block.
  if (!horizontal) {
    TransposeBab(bab);
    TransposeMcBab(motion);
  }
  CaeDecoder cae;
  // Between Start and Stop the arithmetic decoder tracks its own position; the reader moves on
  // only when Stop seeks it.
  cae.Start(reader);
  if (mc)
    InterCaeScan(cae, bab, motion);
  else
    IntraCaeScan(cae, bab);
  if (!cae.Stop(reader)) vopError = 1;
  if (!horizontal) TransposeBab(bab);
  // Ratio 4 goes through 8x8, whose border is formed at ratio 2.
  while (bab.n < 16) {
    BorderedBab larger;
    larger.n = bab.n * 2;
    // A border is needed only if this block is enlarged again. The right and bottom parts repeat
    // inner samples, so they wait until UpsampleBab has produced those.
    if (larger.n < 16) FormBabBorder(around, larger);
    UpsampleBab(bab, larger);
    if (larger.n < 16) RepeatBabEdges(larger);
    bab = larger;
  }
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) out.bab[r * 16 + c] = bab.At(r, c) ? kShapeOpaqueSample : 0;
  Finish(col, row, out);
}

// Needs out.babType and out.shapeVector already set, since both go into the grids; storing the
// type is what makes this macroblock available to later ones.
void BabDecoder::Finish(int32_t col, int32_t row, BabResult& out) {
  const ShapePlaneView& plane = setup_.plane;
  const int32_t x = plane.left + col * 16, y = plane.top + row * 16;
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c)
      if (plane.Contains(x + c, y + r))
        plane.data[(y + r - plane.top) * plane.stride + (x + c - plane.left)] = out.bab[r * 16 + c];
  ComputeBlockStatus(out);
  ComputeChromaShape(out, setup_.interlaced);
  if (col >= 0 && row >= 0 && col < setup_.mbCols && row < setup_.mbRows) {
    const size_t index = static_cast<size_t>(row) * setup_.mbCols + col;
    types_[index] = out.babType;
    shapeVectors_[index] = out.shapeVector;
  }
}

void BabDecoder::DecodeBabI(CoreBitReader& reader, int32_t& vopError, int32_t col, int32_t row, BabResult& out) {
  auto neighbour = [&](int32_t c, int32_t r) {
    if (!Available(c, r)) return 0;
    const int8_t type = BabTypeAt(c, r);
    return type <= kBabIntraCae ? static_cast<int>(type) : 0;
  };
  // Four base-3 digits give 0 to 80: above-left opaque (1), above intra-coded (2), above-right
  // transparent (0) and left opaque (1) make 27 + 18 + 0 + 1 = 46. Unavailable neighbours and
  // other types count as 0.
  const int context = 27 * neighbour(col - 1, row - 1) + 9 * neighbour(col, row - 1) +
                      3 * neighbour(col + 1, row - 1) + neighbour(col - 1, row);
  // "1", "01" or "001"; three zeros are no code word: read as the first
  // with nothing consumed, and reported.
  const uint32_t look = reader.PeekBits(3);
  int code = 0;
  if (look >= 4) {
    reader.SkipBits(1);
  } else if (look >= 2) {
    code = 1;
    reader.SkipBits(2);
  } else if (look == 1) {
    code = 2;
    reader.SkipBits(3);
  } else {
    vopError = 1;
  }
  out.babType = static_cast<int8_t>(BabTypeIByCode[context][code]);
  // Finish records this vector, and out may be a reused buffer still holding an older one.
  out.shapeVector = MotionVector{};
  if (out.babType == kBabIntraCae)
    DecodeCaeBab(reader, vopError, col, row, nullptr, out);
  else
    Fill(col, row, out.babType == kBabOpaque ? kShapeOpaqueSample : 0, out);
  if (reader.Overrun()) vopError = 1;
}

// A zero component has no sign bit, so none is read. When x is 0, y comes from its own table with
// 1 added: value 0 followed by sign bit 0 gives -1. The result is also false if vopError was set
// earlier.
bool BabDecoder::DecodeShapeMvd(CoreBitReader& reader, int32_t& vopError, MotionVector& out) const {
  const SharedVlcTables& tables = *setup_.tables;
  auto component = [&](const VlcTable& table, int offset) {
    const int value = DecodeVlc(reader, table, vopError);
    if (value == kNoVlcCode) return 0;
    const int magnitude = value + offset;
    if (magnitude == 0) return 0;
    // The sign bit: 0 negative.
    return reader.ReadBit() ? magnitude : -magnitude;
  };
  out.x = component(tables.mvdsShape, 0);
  out.y = out.x != 0 ? component(tables.mvdsShape, 0) : component(tables.mvdsShapeY, 1);
  return vopError == 0;
}

// The first match wins: shape vectors of the left, above and above-right macroblocks, then the
// texture candidates in order, then zero. Halving to whole samples truncates towards zero, so -3
// becomes -1.
MotionVector BabDecoder::PredictShapeMv(int32_t col, int32_t row, const ShapeMvCandidates& candidates) const {
  const int32_t neighbours[3][2] = {{col - 1, row}, {col, row - 1}, {col + 1, row - 1}};
  for (const auto& n : neighbours)
    if (Available(n[0], n[1]) && BabHasShapeVector(BabTypeAt(n[0], n[1])))
      return shapeVectors_[static_cast<size_t>(n[1]) * setup_.mbCols + n[0]];
  if (setup_.textureVectorsPredict)
    for (size_t i = 0; i < candidates.vectors.size(); ++i)
      if (candidates.valid[i]) return MotionVector{candidates.vectors[i].x / 2, candidates.vectors[i].y / 2};
  return MotionVector{};
}

void BabDecoder::DecodeBabP(CoreBitReader& reader, int32_t& vopError, int32_t col, int32_t row,
                            const ShapeMvCandidates& candidates, BabResult& out) {
  const int previous = PreviousBabType(col, row);
  int type = DecodeVlc(reader, setup_.tables->babType[static_cast<size_t>(previous)], vopError);
  if (type == kNoVlcCode) type = kBabTransparent;
  out.babType = static_cast<int8_t>(type);
  out.shapeVector = MotionVector{};
  if (type == kBabTransparent || type == kBabOpaque) {
    Fill(col, row, type == kBabOpaque ? kShapeOpaqueSample : 0, out);
  } else if (type == kBabIntraCae) {
    DecodeCaeBab(reader, vopError, col, row, nullptr, out);
  } else {
    MotionVector difference{};
    // The two types without a coded difference keep it at zero and so use the prediction itself as
    // their vector.
    if (type == kBabInterCae || type == kBabNoUpdate) DecodeShapeMvd(reader, vopError, difference);
    const MotionVector prediction = PredictShapeMv(col, row, candidates);
    out.shapeVector.x = std::clamp(prediction.x + difference.x, -kShapeVectorLimit, kShapeVectorLimit);
    out.shapeVector.y = std::clamp(prediction.y + difference.y, -kShapeVectorLimit, kShapeVectorLimit);
    const McBab mc = FetchMcBab(col, row, out.shapeVector);
    if (type == kBabInterCae || type == kBabInterCaeNoMvd) {
      DecodeCaeBab(reader, vopError, col, row, &mc, out);
    } else {
      for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) out.bab[r * 16 + c] = mc.At(r, c) ? kShapeOpaqueSample : 0;
      Finish(col, row, out);
    }
  }
  if (reader.Overrun()) vopError = 1;
}

}  // namespace mpeg4dec
