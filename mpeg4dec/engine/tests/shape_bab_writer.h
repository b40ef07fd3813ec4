#pragma once
// Test-only writer of binary alpha blocks, with its own model of what a
// decoder must make of them: the encoder keeps the VOP's shape (and the
// previous VOP's), forms the borders and contexts, codes the samples with
// the CAE encoder and up-samples as a decoder will, all without the
// engine's code.

#include <array>
#include <cstdint>
#include <vector>

#include "tests/support/bit_writer.h"

namespace mpeg4dec_test {

struct ShapeVector {
  int x = 0, y = 0;
};

// One BAB to write: its babType (the engine's numbering), the conversion
// ratio (1, 2, 4) and scan of CAE types, the 16x16 mask it means (0/1; CAE
// types code it down-sampled), and for types 4 and 6 the vector difference.
struct BabPlan {
  int type = 2;
  int ratio = 1;
  bool horizontal = true;
  std::array<uint8_t, 256> mask{};
  ShapeVector difference{};
};

// Where a VOP lies in the picture: its top-left luma sample and its size
// in macroblocks.
struct ModelWindow {
  int left = 0, top = 0, cols = 0, rows = 0;
};

class ShapeModel {
 public:
  ShapeModel(int mbCols, int mbRows)
      : window_{0, 0, mbCols, mbRows}, nextWindow_(window_), cols_(mbCols), rows_(mbRows) {
    BeginVop();
  }
  // A new VOP; the last one becomes the previous VOP.
  void BeginVop();
  // The VOPs from the next BeginVop on lie in `window`; the previous VOP
  // keeps its own, and shape vectors point from where a macroblock lies in
  // the picture.
  void MoveTo(const ModelWindow& window) { nextWindow_ = window; }
  void StartPacket(int first) { packetStart_ = first; }
  void SetChangeConvRatioDisable(bool disable) { noRatio_ = disable; }

  void WriteBabI(test_support::BitWriter& out, int col, int row, const BabPlan& plan);
  // `textureFallback`: the texture vector (half samples) the shape vector
  // is predicted from when no neighbour has a shape vector (layers with
  // texture), null when there is none.
  void WriteBabP(test_support::BitWriter& out, int col, int row, const BabPlan& plan,
                 const ShapeVector* textureFallback = nullptr);

  // A macroblock whose shape is not sent: the previous VOP's at the same
  // place.
  void KeepBab(int col, int row);

  // What the decoder must give: 0/1 per luma sample of the VOP.
  const std::vector<uint8_t>& Plane() const { return plane_; }
  int Width() const { return cols_ * 16; }
  int Height() const { return rows_ * 16; }
  int TypeAt(int col, int row) const { return types_[row * cols_ + col]; }
  ShapeVector VectorAt(int col, int row) const { return vectors_[row * cols_ + col]; }

 private:
  bool Neighbour(int col, int row, int current) const;
  int Border(int col, int row, int dy, int dx) const;
  void WriteCae(test_support::BitWriter& out, int col, int row, const BabPlan& plan, const ShapeVector* mv);
  void Store(int col, int row, const std::array<uint8_t, 256>& bab);
  int PreviousSample(int x, int y) const;
  int PreviousType(int col, int row) const;

  ModelWindow window_, nextWindow_, previousWindow_;
  int cols_, rows_;
  int packetStart_ = 0;
  bool noRatio_ = false;
  std::vector<uint8_t> plane_, previousPlane_;
  std::vector<int> types_, previousTypes_;
  std::vector<ShapeVector> vectors_;
};

}  // namespace mpeg4dec_test
