#pragma once
// Decoding the BABs of whole shape VOPs written by the test-only shape
// writer, into a plane the test owns.

#include <cstdint>
#include <random>
#include <vector>

#include "mpeg4dec/engine/shape/bab_decoder.h"
#include "mpeg4dec/engine/tests/shape_bab_writer.h"
#include "mpeg4dec/engine/tests/shape_texture_writer.h"

namespace mpeg4dec_test {

// A BAB plan for each macroblock of a VOP, in raster order, and where the
// packets start.
struct ShapeVopPlan {
  bool predicted = false;
  std::vector<BabPlan> babs;
  std::vector<int> packetStarts;  // macroblock indices after the first
};

// The shape of a VOP of mbCols x mbRows macroblocks as the engine decodes
// it, with the previous VOP's shape kept for P-VOPs.
class ShapeVopDecoder {
 public:
  ShapeVopDecoder(int mbCols, int mbRows, bool changeConvRatioDisable = false);
  ~ShapeVopDecoder();
  // Decodes one VOP's BABs from `data`; returns vopError.
  int32_t Decode(const std::vector<uint8_t>& data, const ShapeVopPlan& plan);
  // 0/1 per sample, as the writer's model keeps it.
  std::vector<uint8_t> Plane() const;
  const std::vector<mpeg4dec::BabResult>& Results() const { return results_; }
  int64_t BitsRead() const { return bitsRead_; }

 private:
  int cols_, rows_;
  bool noRatio_;
  std::vector<uint8_t> plane_, previous_;
  mpeg4dec::BabDecoder decoder_;
  std::vector<mpeg4dec::BabResult> results_;
  int64_t bitsRead_ = 0;
};

// Writes one VOP's BABs through the model, then a byte of ones; `bits`
// takes the length of the BAB data.
std::vector<uint8_t> WriteShapeVop(ShapeModel& model, const ShapeVopPlan& plan, int64_t* bits = nullptr);

// A random mask of blobs: smooth enough for CAE contexts to matter.
std::array<uint8_t, 256> RandomMask(std::mt19937& random);

// A random I- or P-VOP of a binary-only layer: every BAB type and ratio in
// both scans, packets from macroblocks 7 and 13 on.
ShapeVopPlan RandomShapeVop(std::mt19937& random, int macroblocks, bool predicted);

// A random I- or P-VOP of `macroblocks` macroblocks with shape and texture:
// every BAB type and ratio, every texture kind, packets from macroblocks 7
// and 13 on, a header extension in them by chance.
ShapeTextureVopPlan RandomTextureVop(std::mt19937& random, int macroblocks, bool predicted, bool partitioned = false);
// The same for a B-VOP (no header extensions).
ShapeTextureVopPlan RandomTextureBVop(std::mt19937& random, int macroblocks);
// Grey-scale layers: random alpha for each macroblock of a VOP plan (every
// CODA, ac prediction by chance, DC and a few AC or residual levels).
void AddRandomAlpha(std::mt19937& random, ShapeTextureVopPlan& vop);

}  // namespace mpeg4dec_test
