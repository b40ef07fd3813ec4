/*
 * Builds random VOP plans, writes them as bits and decodes them again. A plan from RandomShapeVop
 * goes through WriteShapeVop, where a ShapeModel codes each bab, and the bytes then go to
 * ShapeVopDecoder::Decode with the same plan, which supplies only the prediction flag and the
 * packet starts. Both sides walk macroblocks in raster order, so the model and the decoder must
 * agree on the width. The decoder keeps its last plane as the reference for the next VOP, so the
 * order of Decode calls matters.
 */
#include "mpeg4dec/engine/tests/shape_test_support.h"

#include <algorithm>

#include "mpeg4dec/engine/vlc_tables.h"

namespace mpeg4dec_test {

using namespace mpeg4dec;

ShapeVopDecoder::ShapeVopDecoder(int mbCols, int mbRows, bool changeConvRatioDisable)
    : cols_(mbCols), rows_(mbRows), noRatio_(changeConvRatioDisable) {
  // Decode takes its tables from GlobalTables(), so they are held for the object's whole life and
  // released in the destructor.
  AcquireGlobalTables();
}

ShapeVopDecoder::~ShapeVopDecoder() { ReleaseGlobalTables(); }

int32_t ShapeVopDecoder::Decode(const std::vector<uint8_t>& data, const ShapeVopPlan& plan) {
  const int width = cols_ * 16, height = rows_ * 16;
  // Copies the last output before the next line clears it; the first VOP gets an all-zero
  // reference instead.
  previous_ = plane_.empty() ? std::vector<uint8_t>(static_cast<size_t>(width * height), 0) : plane_;
  plane_.assign(static_cast<size_t>(width * height), 0);
  ShapeVopSetup setup;
  setup.tables = GlobalTables();
  // The views are built on raw pointers, so neither vector may be reallocated while the VOP is
  // being decoded.
  setup.plane = ShapePlaneView{plane_.data(), width, 0, 0, width, height};
  setup.previous = ShapePlaneView{previous_.data(), width, 0, 0, width, height};
  setup.mbCols = cols_;
  setup.mbRows = rows_;
  setup.changeConvRatioDisable = noRatio_;
  setup.textureVectorsPredict = false;
  decoder_.BeginVop(setup);
  CoreBitReader reader;
  reader.Bind(data.data(), data.size());
  // Shared by all macroblocks of the VOP; the loop does not stop when it is set.
  int32_t vopError = 0;
  results_.assign(static_cast<size_t>(cols_ * rows_), BabResult{});
  for (int index = 0; index < cols_ * rows_; ++index) {
    if (std::find(plan.packetStarts.begin(), plan.packetStarts.end(), index) != plan.packetStarts.end())
      decoder_.StartPacket(index);
    BabResult& result = results_[static_cast<size_t>(index)];
    if (plan.predicted)
      decoder_.DecodeBabP(reader, vopError, index % cols_, index / cols_, ShapeMvCandidates{}, result);
    else
      decoder_.DecodeBabI(reader, vopError, index % cols_, index / cols_, result);
  }
  decoder_.EndVop();
  bitsRead_ = reader.BitPosition();
  return vopError;
}

std::vector<uint8_t> ShapeVopDecoder::Plane() const {
  std::vector<uint8_t> out(plane_.size());
  // Folds any nonzero sample to 1, the same 0/1 form that RandomMask produces.
  std::transform(plane_.begin(), plane_.end(), out.begin(), [](uint8_t v) { return v ? 1 : 0; });
  return out;
}

std::vector<uint8_t> WriteShapeVop(ShapeModel& model, const ShapeVopPlan& plan, int64_t* bits) {
  test_support::BitWriter out;
  model.BeginVop();
  const int cols = model.Width() / 16;
  for (size_t index = 0; index < plan.babs.size(); ++index) {
    const int i = static_cast<int>(index);
    if (std::find(plan.packetStarts.begin(), plan.packetStarts.end(), i) != plan.packetStarts.end())
      model.StartPacket(i);
    if (plan.predicted)
      model.WriteBabP(out, i % cols, i / cols, plan.babs[index]);
    else
      model.WriteBabI(out, i % cols, i / cols, plan.babs[index]);
  }
  // Counted before the extra byte below, so it covers the babs alone and can be held against the
  // decoder's bit position.
  if (bits) *bits = static_cast<int64_t>(out.BitCount());
  out.Bits(0xFF, 8);
  return out.Take();
}

// XORs one to four discs together, so overlaps cancel out. Centres may lie outside the block: one
// at row -4 with radius 2 touches no pixel.
std::array<uint8_t, 256> RandomMask(std::mt19937& random) {
  std::array<uint8_t, 256> mask{};
  std::uniform_int_distribution<int> pos(-4, 20), radius(2, 9), count(1, 4);
  const int blobs = count(random);
  for (int b = 0; b < blobs; ++b) {
    const int cy = pos(random), cx = pos(random), rad = radius(random);
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 16; ++c)
        if ((r - cy) * (r - cy) + (c - cx) * (c - cx) <= rad * rad) mask[r * 16 + c] ^= 1;
  }
  // A little noise so that unlikely symbols are coded too.
  std::uniform_int_distribution<int> noise(0, 40);
  // Flips one pixel in 41 on average, about six per mask.
  for (auto& m : mask)
    if (noise(random) == 0) m ^= 1;
  return mask;
}

ShapeVopPlan RandomShapeVop(std::mt19937& random, int macroblocks, bool predicted) {
  ShapeVopPlan vop;
  vop.predicted = predicted;
  std::uniform_int_distribution<int> intraType(0, 4), interType(0, 6), ratio(0, 2), magnitude(-5, 5);
  for (int i = 0; i < macroblocks; ++i) {
    BabPlan bab;
    const int roll = predicted ? interType(random) : intraType(random);
    // A predicted VOP uses the roll 0 to 6 directly as the type; an intra one maps 2, 3 and 4 all
    // to CAE, three babs in five.
    bab.type = predicted ? roll : (roll == 0 ? kBabTransparent : roll == 1 ? kBabOpaque : kBabIntraCae);
    bab.ratio = 1 << ratio(random);
    bab.horizontal = (random() & 1) != 0;
    bab.mask = RandomMask(random);
    // Redraws only when both components are zero; one of them may still be.
    do bab.difference = ShapeVector{magnitude(random), magnitude(random)};
    while (bab.difference.x == 0 && bab.difference.y == 0);
    vop.babs.push_back(bab);
  }
  // A start at or beyond the macroblock count matches no index and has no effect.
  vop.packetStarts = {7, 13};
  return vop;
}

ShapeTextureVopPlan RandomTextureVop(std::mt19937& random, int macroblocks, bool predicted, bool partitioned) {
  ShapeTextureVopPlan vop;
  vop.predicted = predicted;
  vop.partitioned = partitioned;
  vop.headerExtension = (random() & 1) != 0;
  std::uniform_int_distribution<int> intraType(0, 4), interType(0, 6), ratio(0, 2), shapeStep(-3, 3), kind(0, 3),
      vector(-10, 10), value(16, 240);
  for (int i = 0; i < macroblocks; ++i) {
    ShapeTextureMbPlan mb;
    BabPlan& bab = mb.bab;
    const int roll = predicted ? interType(random) : intraType(random);
    bab.type = predicted ? roll : (roll == 0 ? kBabTransparent : roll == 1 ? kBabOpaque : kBabIntraCae);
    bab.ratio = 1 << ratio(random);
    bab.horizontal = (random() & 1) != 0;
    bab.mask = RandomMask(random);
    do bab.difference = ShapeVector{shapeStep(random), shapeStep(random)};
    while (bab.difference.x == 0 && bab.difference.y == 0);
    mb.kind = predicted ? static_cast<TextureKind>(kind(random)) : TextureKind::Intra;
    for (ShapeVector& v : mb.vectors) v = ShapeVector{vector(random), vector(random)};
    for (int& v : mb.values) v = value(random);
    mb.bType = kind(random);
    mb.modb = kind(random) == 0;
    mb.withCbpb = (random() & 1) != 0;
    // Division truncates toward zero, so -10..10 becomes -2..2 and draws from -3 to 3 all give 0.
    mb.delta = ShapeVector{vector(random) / 4, vector(random) / 4};
    mb.backward = ShapeVector{vector(random), vector(random)};
    vop.mbs.push_back(mb);
  }
  vop.packetStarts = {7, 13};
  return vop;
}

ShapeTextureVopPlan RandomTextureBVop(std::mt19937& random, int macroblocks) {
  ShapeTextureVopPlan vop = RandomTextureVop(random, macroblocks, true);
  vop.bidirectional = true;
  // Cleared after the draw, so the generator advances just as it does for a P-VOP.
  vop.headerExtension = false;
  return vop;
}

void AddRandomAlpha(std::mt19937& random, ShapeTextureVopPlan& vop) {
  std::uniform_int_distribution<int> coding(0, 3), count(0, 3), position(0, 63), level(-6, 6), dc(0, 146);
  for (ShapeTextureMbPlan& mb : vop.mbs) {
    AlphaMbPlan& alpha = mb.alpha;
    // Reads the bidirectional flag, so that must be set before this call; in a B-VOP an Intra kind
    // does not count as intra.
    const bool intra = !vop.predicted || (!vop.bidirectional && mb.kind == TextureKind::Intra);
    const int roll = coding(random);
    // Half coded; intra alpha is coded or opaque, never left to prediction.
    alpha.coding = roll < 2 ? AlphaCoding::Coded : roll == 2 && !intra ? AlphaCoding::NotCoded : AlphaCoding::Opaque;
    alpha.acPred = (random() & 1) != 0;
    for (BlockLevels& levels : alpha.levels) {
      levels.fill(0);
      if (intra) levels[0] = dc(random);
      // Up to three draws; a repeated position overwrites and a level may be 0, so fewer can
      // remain. Intra blocks skip position 0 to keep the DC set above.
      for (int n = count(random); n > 0; --n) {
        const int at = position(random);
        if (intra && at == 0) continue;
        levels[static_cast<size_t>(at)] = level(random);
      }
    }
  }
}

}  // namespace mpeg4dec_test
