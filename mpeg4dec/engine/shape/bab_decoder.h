#pragma once
// Binary alpha blocks (BABs): the 16x16 shape mask of each macroblock of a
// VOP with binary or grey-scale shape. The decoder reads bab_type, the shape
// vector, and the context-coded (CAE) samples of one macroblock, writes the
// mask into the VOP's shape plane, and derives the transparency of the
// macroblock, its blocks and fields, and the chroma shape. The VOP loops own
// the planes and call it once per macroblock before the macroblock header.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mpeg4dec/engine/core_bit_reader.h"
#include "mpeg4dec/engine/records/macroblock_records.h"
#include "mpeg4dec/engine/shape/bab_samples.h"
#include "mpeg4dec/engine/vlc_tables.h"

namespace mpeg4dec {

// bab_type in the decoder's numbering (the standard's values 2, 3, 4, 5, 6,
// 0, 1 in this order).
enum BabType : int8_t {
  kBabTransparent = 0,
  kBabOpaque = 1,
  kBabIntraCae = 2,
  kBabInterCaeNoMvd = 3,
  kBabInterCae = 4,
  kBabNoUpdateNoMvd = 5,
  kBabNoUpdate = 6,
  kBabNotDecoded = 7,  // before a VOP decodes the macroblock
};
inline bool BabHasShapeVector(int babType) { return babType >= kBabInterCaeNoMvd && babType <= kBabNoUpdate; }

// Transparency of a macroblock, block or field.
enum ShapeStatus : int8_t { kShapeTransparent = 0, kShapeBoundary = 1, kShapeOpaque = 2 };

// Shape samples: 0 transparent, 255 opaque.
constexpr uint8_t kShapeOpaqueSample = 255;

// What the shape of one macroblock leaves for its texture and padding.
struct BabResult {
  int8_t babType = kBabNotDecoded;
  MotionVector shapeVector{};            // whole samples
  std::array<uint8_t, 256> bab{};        // 16 rows of 16
  std::array<uint8_t, 64> chromaShape{};  // 8 rows of 8 (field-wise in interlaced VOPs)
  int8_t status = kShapeTransparent;      // the macroblock
  std::array<int8_t, 6> blockStatus{};    // luma blocks 1-4, chroma 5 and 6
  // Interlaced VOPs: luma top and bottom field (even and odd rows), chroma
  // top and bottom field.
  std::array<int8_t, 2> lumaFieldStatus{}, chromaFieldStatus{};
  // Interlaced VOPs: the luma blocks of field DCT (top field left and
  // right, bottom field left and right).
  std::array<int8_t, 4> fieldBlockStatus{};
};

// A window of a shape plane: `data` is the sample at (left, top) in picture
// coordinates; the window holds width x height samples.
struct ShapePlaneView {
  uint8_t* data = nullptr;
  ptrdiff_t stride = 0;
  int32_t left = 0, top = 0, width = 0, height = 0;
  bool Contains(int32_t x, int32_t y) const {
    return data && x >= left && y >= top && x < left + width && y < top + height;
  }
};

// The VOP the shape decoder works on.
struct ShapeVopSetup {
  const SharedVlcTables* tables = nullptr;
  ShapePlaneView plane;     // the VOP's shape window, written by the decoder
  ShapePlaneView previous;  // the previous VOP's shape (P-VOPs), read only
  int32_t mbCols = 0, mbRows = 0;
  bool changeConvRatioDisable = false;
  bool interlaced = false;
  // Shape-only layers and non-P VOPs take no texture vector into the shape
  // vector prediction.
  bool textureVectorsPredict = true;
};

// Texture vectors of the neighbours the shape vector prediction may use,
// in half samples, as the loop found them valid and inside the VOP and
// packet: block 2 of the left macroblock, block 3 of the above and of the
// above-right macroblock.
struct ShapeMvCandidates {
  std::array<MotionVector, 3> vectors{};
  std::array<bool, 3> valid{};
};

class BabDecoder {
 public:
  // A new VOP: the decoder keeps the babType and shape vector of every
  // macroblock of it; the grid of the previous VOP (for the P-VOP bab_type
  // tables) stays until EndVop.
  void BeginVop(const ShapeVopSetup& setup);
  // A video packet starting at macroblock `first` (raster index): earlier
  // macroblocks are not neighbours.
  void StartPacket(int32_t first) { packetStart_ = first; }
  // One BAB of an I-VOP / a P-VOP at macroblock (col, row) into `out` and
  // the shape plane. A damaged code sets vopError; the result is then still
  // a valid mask.
  void DecodeBabI(CoreBitReader& reader, int32_t& vopError, int32_t col, int32_t row, BabResult& out);
  void DecodeBabP(CoreBitReader& reader, int32_t& vopError, int32_t col, int32_t row,
                  const ShapeMvCandidates& candidates, BabResult& out);
  // The VOP's babType grid becomes the previous one for the next P-VOP.
  void EndVop();

  int8_t BabTypeAt(int32_t col, int32_t row) const;
  // A macroblock decoded before this VOP (an earlier sprite piece) serves
  // as a neighbour with the babType it had.
  void RestoreBabType(int32_t col, int32_t row, int8_t type);
  const std::vector<int8_t>& PreviousBabTypes() const { return previousTypes_; }

 private:
  bool Available(int32_t col, int32_t row) const;
  int8_t PreviousBabType(int32_t col, int32_t row) const;
  MotionVector PredictShapeMv(int32_t col, int32_t row, const ShapeMvCandidates& candidates) const;
  bool DecodeShapeMvd(CoreBitReader& reader, int32_t& vopError, MotionVector& out) const;
  void Fill(int32_t col, int32_t row, uint8_t value, BabResult& out);
  void DecodeCaeBab(CoreBitReader& reader, int32_t& vopError, int32_t col, int32_t row, const McBab* mc,
                    BabResult& out);
  void Neighbourhood(int32_t col, int32_t row, ShapeNeighbourhood& around) const;
  McBab FetchMcBab(int32_t col, int32_t row, const MotionVector& shapeVector) const;
  void Finish(int32_t col, int32_t row, BabResult& out);

  ShapeVopSetup setup_;
  int32_t packetStart_ = 0;
  std::vector<int8_t> types_, previousTypes_;
  std::vector<MotionVector> shapeVectors_;
  int32_t previousCols_ = 0, previousRows_ = 0;
};

// The two BAB buffer sets of the P-VOP loop: the loop decodes the next
// macroblock's shape into the look-ahead set while it finishes the current
// one, then exchanges them.
struct ShapeBufferSets {
  std::array<BabResult, 2> sets;
  int current = 0;
  BabResult& Current() { return sets[current]; }
  BabResult& LookAhead() { return sets[current ^ 1]; }
  void SwapShapeBuffers() { current ^= 1; }
};

}  // namespace mpeg4dec
