// Layers with binary shape and texture through the engine's picture
// decoder: I- and P-VOPs with video packets, plain and data-partitioned, transparent and boundary
// macroblocks, one and four vectors, intra macroblocks and skips, against
// the test-only writer's own model of the reconstructed and padded planes;
// cut and mutated VOPs fail cleanly and the next I-VOP decodes again.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/tests/shape_test_support.h"
#include "mpeg4dec/engine/tests/shape_texture_engine.h"
#include "spl/tests/mutation.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

// Binary or grey-scale shape, plain or data-partitioned packets.
struct LoopKind {
  bool partitioned, grey;
};

class ShapeTextureLoops : public testing::TestWithParam<LoopKind> {};

std::string LoopName(const testing::TestParamInfo<LoopKind>& info) {
  return std::string(info.param.grey ? "GreyScale" : "Binary") + (info.param.partitioned ? "Partitioned" : "Plain");
}

// A random VOP plan, with alpha in grey-scale layers.
ShapeTextureVopPlan RandomVop(std::mt19937& random, bool predicted, bool partitioned, bool grey) {
  ShapeTextureVopPlan plan = RandomTextureVop(random, kMacroblocks, predicted, partitioned);
  if (grey) AddRandomAlpha(random, plan);
  return plan;
}
ShapeTextureVopPlan RandomBVop(std::mt19937& random, bool grey) {
  ShapeTextureVopPlan plan = RandomTextureBVop(random, kMacroblocks);
  if (grey) AddRandomAlpha(random, plan);
  return plan;
}

TEST_P(ShapeTextureLoops, IAndPVopsDecodeToTheWritersPaddedPlanes) {
  const auto [partitioned, grey] = GetParam();
  for (uint32_t seed = 1; seed <= 16; ++seed) {
    std::mt19937 random(seed);
    ShapeTextureModel model(kCols, kRows, grey);
    ShapeTextureEngine engine(partitioned, grey);
    for (int picture = 0; picture < 4; ++picture) {
      const bool predicted = picture > 0;
      const std::string where = "seed " + std::to_string(seed) + " picture " + std::to_string(picture);
      const std::vector<uint8_t> body = model.WriteVop(RandomVop(random, predicted, partitioned, grey));
      ASSERT_TRUE(engine.Decode(body, predicted)) << where;
      ASSERT_EQ(engine.Shape(), model.Shape()) << where;
      ExpectPlanes(engine.Planes(), model.Planes(), where);
    }
  }
}

// Each P-VOP's window lies elsewhere than its reference's: moved right,
// down, left and up, grown to the whole picture, shrunk, off the
// macroblock grid. Shape vectors and texture vectors reach into the
// reference where it lay, its shape transparent and its texture repeated
// beyond its window, and bab_types are coded against the reference's grid
// cut or extended to the VOP's.
TEST_P(ShapeTextureLoops, PVopsPredictFromReferencesInOtherWindows) {
  const auto [partitioned, grey] = GetParam();
  struct Window {
    int left, top, cols, rows;
  };
  static constexpr Window kWindows[] = {{16, 32, 5, 4}, {48, 32, 3, 3}, {48, 48, 3, 3}, {0, 0, 7, 6},
                                        {2, 6, 4, 2},   {64, 16, 3, 5}, {30, 18, 5, 4}, {16, 16, 2, 2}};
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    std::mt19937 random(seed);
    ShapeTextureModel model(kCols, kRows, grey);
    ShapeTextureEngine engine(partitioned, grey);
    bool predicted = false;
    for (const Window& w : kWindows) {
      const std::string where = "seed " + std::to_string(seed) + " window at " + std::to_string(w.left) + "," +
                                std::to_string(w.top) + " of " + std::to_string(w.cols) + "x" + std::to_string(w.rows);
      model.MoveTo(ModelWindow{w.left, w.top, w.cols, w.rows});
      engine.MoveWindow(w.left, w.top, w.cols, w.rows);
      ShapeTextureVopPlan plan = RandomTextureVop(random, w.cols * w.rows, predicted, partitioned);
      if (grey) AddRandomAlpha(random, plan);
      ASSERT_TRUE(engine.Decode(model.WriteVop(plan), predicted)) << where;
      ASSERT_EQ(engine.Shape(), model.Shape()) << where;
      ExpectPlanes(engine.Planes(), model.Planes(), where);
      predicted = true;
    }
  }
}

// Data-partitioned grey-scale VOPs of a layer with reversible VLCs: the
// alpha blocks after each macroblock's texture take the reversible tables.
TEST(ShapeTextureGreyScale, ReversibleVlcPartitionedVopsDecodeTheirAlphaToTheWritersPlanes) {
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    std::mt19937 random(seed);
    ShapeTextureModel model(kCols, kRows, true);
    model.SetReversibleVlc(true);
    ShapeTextureEngine engine(true, true, true);
    for (int picture = 0; picture < 4; ++picture) {
      const bool predicted = picture > 0;
      const std::string where = "seed " + std::to_string(seed) + " picture " + std::to_string(picture);
      ASSERT_TRUE(engine.Decode(model.WriteVop(RandomVop(random, predicted, true, true)), predicted)) << where;
      ASSERT_EQ(engine.Shape(), model.Shape()) << where;
      ExpectPlanes(engine.Planes(), model.Planes(), where);
    }
  }
}

// Binary or grey-scale shape.
class ShapeTextureBVops : public testing::TestWithParam<bool> {};

std::string ShapeName(const testing::TestParamInfo<bool>& info) { return info.param ? "GreyScale" : "Binary"; }

TEST_P(ShapeTextureBVops, DecodeBetweenTheirReferencesToTheWritersPlanes) {
  const bool grey = GetParam();
  for (uint32_t seed = 1; seed <= 16; ++seed) {
    std::mt19937 random(seed);
    ShapeTextureModel model(kCols, kRows, grey);
    ShapeTextureEngine engine(false, grey);
    ASSERT_TRUE(engine.Decode(model.WriteVop(RandomVop(random, false, false, grey)), false));
    for (int picture = 1; picture < 4; ++picture) {
      const std::string where = "seed " + std::to_string(seed) + " picture " + std::to_string(picture);
      ASSERT_TRUE(engine.Decode(model.WriteVop(RandomVop(random, true, false, grey)), true)) << where;
      ASSERT_TRUE(engine.DecodeB(model.WriteVop(RandomBVop(random, grey)))) << where << " B";
      ASSERT_EQ(engine.Shape(), model.Shape()) << where << " B";
      ExpectPlanes(engine.Planes(), model.Planes(), where + " B");
    }
  }
}

// Stores that never held a grey-scale VOP have no alpha plane: a P-VOP
// decoded before any I-VOP predicts its alpha as transparent (and its
// texture from mid-grey), as the writer's fresh model does.
TEST(ShapeTextureGreyScale, APVopBeforeAnyIVopPredictsTransparentAlpha) {
  std::mt19937 random(5);
  ShapeTextureModel model(kCols, kRows, true);
  ShapeTextureEngine engine(false, true);
  ShapeTextureVopPlan plan = RandomVop(random, true, false, true);
  for (ShapeTextureMbPlan& mb : plan.mbs) mb.alpha.coding = AlphaCoding::NotCoded;
  ASSERT_TRUE(engine.Decode(model.WriteVop(plan), true));
  ASSERT_EQ(engine.Shape(), model.Shape());
  ExpectPlanes(engine.Planes(), model.Planes(), "P-VOP first");
}

// A not-coded VOP repeats the last reference in that reference's window,
// although the store it lands in last held a VOP in another window; binary
// or grey-scale shape.
class ShapeTextureNotCoded : public testing::TestWithParam<bool> {};

TEST_P(ShapeTextureNotCoded, VopRepeatsTheReferenceInItsOwnWindow) {
  const bool grey = GetParam();
  std::mt19937 random(9);
  ShapeTextureModel model(kCols, kRows, grey);
  ShapeTextureEngine engine(false, grey);
  ASSERT_TRUE(engine.Decode(model.WriteVop(RandomVop(random, false, false, grey)), false));
  engine.MoveWindow(kPictureWidth - kCols * 16, 0);
  ASSERT_TRUE(engine.Decode(model.WriteVop(RandomVop(random, false, false, grey)), false));
  const TexturePlanes reference = engine.Planes();
  const std::vector<uint8_t> shape = engine.Shape();
  ASSERT_TRUE(engine.DecodeNotCoded());
  ASSERT_EQ(engine.Shape(), shape);
  ExpectPlanes(engine.Planes(), reference, "not-coded VOP");
}

// Hand-set macroblocks: the cases the random VOPs meet only by chance.
struct MacroblockCase {
  const char* name;
  TextureKind kind;
  // The 16x16 mask of macroblock 6 (the second row's second), 0/1.
  std::array<uint8_t, 256> (*mask)();
};

std::array<uint8_t, 256> OnlyTopLeftBlock() {
  std::array<uint8_t, 256> m{};
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) m[static_cast<size_t>(r * 16 + c)] = 1;
  return m;
}
std::array<uint8_t, 256> OnlyLastRowOfBlockFour() {
  std::array<uint8_t, 256> m{};
  for (int c = 8; c < 16; ++c) m[static_cast<size_t>(15 * 16 + c)] = 1;
  return m;
}
std::array<uint8_t, 256> TransparentFirstRow() {
  std::array<uint8_t, 256> m{};
  m.fill(1);
  for (int c = 0; c < 16; ++c) m[static_cast<size_t>(c)] = 0;
  return m;
}

class ShapeTextureMacroblock : public testing::TestWithParam<MacroblockCase> {};

TEST_P(ShapeTextureMacroblock, DecodesToTheWritersPlanes) {
  const MacroblockCase& c = GetParam();
  std::mt19937 random(21);
  ShapeTextureModel model(kCols, kRows);
  ShapeTextureEngine engine;
  ShapeTextureVopPlan intra = RandomTextureVop(random, kMacroblocks, false);
  ASSERT_TRUE(engine.Decode(model.WriteVop(intra), false));
  ShapeTextureVopPlan plan = RandomTextureVop(random, kMacroblocks, true);
  for (ShapeTextureMbPlan& mb : plan.mbs) {
    mb.bab.type = kBabOpaque;
    mb.kind = TextureKind::OneVector;
  }
  ShapeTextureMbPlan& mb = plan.mbs[6];
  mb.bab.type = kBabIntraCae;
  mb.bab.ratio = 1;
  mb.bab.mask = c.mask();
  mb.kind = c.kind;
  ASSERT_TRUE(engine.Decode(model.WriteVop(plan), true));
  ASSERT_EQ(engine.Shape(), model.Shape());
  ExpectPlanes(engine.Planes(), model.Planes(), c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Shape, ShapeTextureMacroblock,
    testing::Values(MacroblockCase{"FourVectorsWithOneBlockOfTheObject", TextureKind::FourVectors, OnlyTopLeftBlock},
                    MacroblockCase{"FourVectorsWithOnlyTheLastRow", TextureKind::FourVectors, OnlyLastRowOfBlockFour},
                    MacroblockCase{"IntraWithOneBlockOfTheObject", TextureKind::Intra, OnlyTopLeftBlock},
                    MacroblockCase{"IntraWithATransparentFirstRow", TextureKind::Intra, TransparentFirstRow},
                    MacroblockCase{"SkippedBoundaryMacroblock", TextureKind::Skipped, OnlyLastRowOfBlockFour}),
    [](const testing::TestParamInfo<MacroblockCase>& info) { return std::string(info.param.name); });

// --- Damage ------------------------------------------------------------------

struct Streams {
  std::vector<uint8_t> intra, predicted, bidirectional;
  int64_t intraBits = 0, predictedBits = 0;
  int64_t intraLastPacket = 0, predictedLastPacket = 0;
  TexturePlanes intraPlanes;
};

const Streams& Built(LoopKind kind) {
  auto build = [](bool partitioned, bool grey) {
    std::mt19937 random(31);
    ShapeTextureModel model(kCols, kRows, grey);
    Streams s;
    s.intra = model.WriteVop(RandomVop(random, false, partitioned, grey));
    s.intraBits = model.DataBits();
    s.intraLastPacket = model.LastPacketBit();
    s.intraPlanes = model.Planes();
    s.predicted = model.WriteVop(RandomVop(random, true, partitioned, grey));
    s.predictedBits = model.DataBits();
    s.predictedLastPacket = model.LastPacketBit();
    s.bidirectional = model.WriteVop(RandomBVop(random, grey));
    return s;
  };
  static const Streams built[2][2] = {{build(false, false), build(false, true)}, {build(true, false), build(true, true)}};
  return built[kind.partitioned][kind.grey];
}

// Arithmetic-coded shape reads ahead of what it consumes, so a VOP cut
// in its last packet may still end exactly at the cut and decode to
// something; a cut before the last packet leaves macroblocks to read from
// nothing and always fails.
TEST_P(ShapeTextureLoops, CutVopsNeverReachOutsideAndTheNextIVopDecodes) {
  const Streams& built = Built(GetParam());
  ShapeTextureEngine engine(GetParam().partitioned, GetParam().grey);
  for (bool predicted : {false, true}) {
    const std::vector<uint8_t>& body = predicted ? built.predicted : built.intra;
    const int64_t dataBits = predicted ? built.predictedBits : built.intraBits;
    const int64_t lastPacket = predicted ? built.predictedLastPacket : built.intraLastPacket;
    for (size_t cut = 0; static_cast<int64_t>(cut) * 8 < dataBits; ++cut) {
      ASSERT_TRUE(engine.Decode(built.intra, false));
      const std::vector<uint8_t> part(body.begin(), body.begin() + static_cast<ptrdiff_t>(cut));
      const bool decoded = engine.Decode(part, predicted);
      if (static_cast<int64_t>(cut) * 8 < lastPacket) {
        EXPECT_FALSE(decoded) << "cut at " << cut;
      }
    }
    ASSERT_TRUE(engine.Decode(built.intra, false));
    ExpectPlanes(engine.Planes(), built.intraPlanes, "after the cuts");
  }
}

void RunMutant(const std::vector<uint8_t>& mutant, bool predicted, LoopKind kind) {
  ShapeTextureEngine engine(kind.partitioned, kind.grey);
  const Streams& built = Built(kind);
  ASSERT_TRUE(engine.Decode(built.intra, false));
  engine.Decode(mutant, predicted);
  ASSERT_TRUE(engine.Decode(built.intra, false));
  ExpectPlanes(engine.Planes(), built.intraPlanes, "after a mutant");
}

template <bool kPredicted, bool kPartitioned, bool kGrey>
void Mutant(const std::vector<uint8_t>& mutant, std::mt19937&) {
  RunMutant(mutant, kPredicted, LoopKind{kPartitioned, kGrey});
}

using MutantRun = void (*)(const std::vector<uint8_t>&, std::mt19937&);

template <bool kPredicted>
MutantRun MutantFor(LoopKind kind) {
  if (kind.grey) return kind.partitioned ? &Mutant<kPredicted, true, true> : &Mutant<kPredicted, false, true>;
  return kind.partitioned ? &Mutant<kPredicted, true, false> : &Mutant<kPredicted, false, false>;
}

TEST_P(ShapeTextureLoops, MutatedIVopsNeverReadOrWriteOutsideAndTheNextIVopDecodes) {
  spl_test::RunMutants(Built(GetParam()).intra, MutantFor<false>(GetParam()));
}

TEST_P(ShapeTextureLoops, MutatedPVopsNeverReadOrWriteOutsideAndTheNextIVopDecodes) {
  spl_test::RunMutants(Built(GetParam()).predicted, MutantFor<true>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Shape, ShapeTextureLoops,
                         testing::Values(LoopKind{false, false}, LoopKind{true, false}, LoopKind{false, true},
                                         LoopKind{true, true}),
                         LoopName);

template <bool kGrey>
void RunBMutant(const std::vector<uint8_t>& mutant, std::mt19937&) {
  ShapeTextureEngine engine(false, kGrey);
  const Streams& built = Built(LoopKind{false, kGrey});
  ASSERT_TRUE(engine.Decode(built.intra, false));
  ASSERT_TRUE(engine.Decode(built.predicted, true));
  engine.DecodeB(mutant);
  ASSERT_TRUE(engine.Decode(built.intra, false));
  ExpectPlanes(engine.Planes(), built.intraPlanes, "after a mutant");
}

TEST_P(ShapeTextureBVops, MutatedBVopsNeverReadOrWriteOutsideAndTheNextIVopDecodes) {
  spl_test::RunMutants(Built(LoopKind{false, GetParam()}).bidirectional,
                       GetParam() ? &RunBMutant<true> : &RunBMutant<false>);
}

TEST_P(ShapeTextureBVops, CutBVopsNeverReachOutside) {
  const Streams& built = Built(LoopKind{false, GetParam()});
  ShapeTextureEngine engine(false, GetParam());
  ASSERT_TRUE(engine.Decode(built.intra, false));
  ASSERT_TRUE(engine.Decode(built.predicted, true));
  ASSERT_TRUE(engine.DecodeB(built.bidirectional));
  // Cut in its first half, before its last packet begins, the B-VOP fails.
  for (size_t cut = 0; cut < built.bidirectional.size() / 2; ++cut) {
    const std::vector<uint8_t> part(built.bidirectional.begin(), built.bidirectional.begin() + static_cast<ptrdiff_t>(cut));
    EXPECT_FALSE(engine.DecodeB(part)) << "cut at " << cut;
  }
}

INSTANTIATE_TEST_SUITE_P(Shape, ShapeTextureBVops, testing::Bool(), ShapeName);
INSTANTIATE_TEST_SUITE_P(Shape, ShapeTextureNotCoded, testing::Bool(), ShapeName);

}  // namespace
}  // namespace mpeg4dec_test
