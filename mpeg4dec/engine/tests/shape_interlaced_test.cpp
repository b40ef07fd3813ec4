// Interlaced layers with binary shape through the engine's picture decoder:
// intra macroblocks with field DCT (their texture in field blocks, which
// hold part of the object apart from the frame blocks), macroblocks with one
// transparent field, boundary macroblocks, and VOPs padded field by field
// after their last macroblock; I-, P- and B-VOPs against the test-only
// writer's own model, a hand-checked macroblock, and damaged VOPs.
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

// Only the rows of one field (0 top, 1 bottom) of a mask.
std::array<uint8_t, 256> KeepField(std::array<uint8_t, 256> mask, int field) {
  for (int r = 1 - field; r < 16; r += 2)
    for (int c = 0; c < 16; ++c) mask[static_cast<size_t>(r * 16 + c)] = 0;
  return mask;
}

// A random VOP of an interlaced layer: intra macroblocks half of them with
// field DCT, a quarter of the coded BABs with one field transparent, and
// in B-VOPs half the macroblocks that are not direct field predicted.
ShapeTextureVopPlan InterlacedVop(std::mt19937& random, bool predicted, bool bidirectional = false) {
  ShapeTextureVopPlan plan = bidirectional ? RandomTextureBVop(random, kMacroblocks)
                                           : RandomTextureVop(random, kMacroblocks, predicted);
  std::uniform_int_distribution<int> across(-10, 10), down(-8, 8);
  for (ShapeTextureMbPlan& mb : plan.mbs) {
    mb.fieldDct = (random() & 1) != 0;
    if (random() % 4 == 0) mb.bab.mask = KeepField(mb.bab.mask, static_cast<int>(random() & 1));
    if (!bidirectional || mb.modb || mb.bType == 0 || (random() & 1) == 0) continue;
    mb.fieldPrediction = true;
    for (size_t f = 0; f < 2; ++f) {
      mb.fieldRefs[f] = static_cast<int>(random() & 1);
      mb.backwardFieldRefs[f] = static_cast<int>(random() & 1);
      mb.fieldVectors[f] = ShapeVector{across(random), down(random)};
      mb.backwardFieldVectors[f] = ShapeVector{across(random), down(random)};
    }
  }
  return plan;
}

TEST(InterlacedShapeVops, IPAndBVopsDecodeToTheWritersFieldPaddedPlanes) {
  for (uint32_t seed = 1; seed <= 16; ++seed) {
    std::mt19937 random(seed);
    ShapeTextureModel model(kCols, kRows);
    model.SetInterlaced(true);
    ShapeTextureEngine engine;
    engine.SetInterlaced(true);
    for (int picture = 0; picture < 4; ++picture) {
      const bool predicted = picture > 0;
      const std::string where = "seed " + std::to_string(seed) + " picture " + std::to_string(picture);
      ASSERT_TRUE(engine.Decode(model.WriteVop(InterlacedVop(random, predicted)), predicted)) << where;
      ASSERT_EQ(engine.Shape(), model.Shape()) << where;
      ExpectPlanes(engine.Planes(), model.Planes(), where);
      if (!predicted) continue;
      ASSERT_TRUE(engine.DecodeB(model.WriteVop(InterlacedVop(random, true, true)))) << where << " B";
      ASSERT_EQ(engine.Shape(), model.Shape()) << where << " B";
      ExpectPlanes(engine.Planes(), model.Planes(), where + " B");
    }
  }
}

// Half the inter macroblocks become field-predicted one-vector ones, from
// either reference field; returns how many.
int AddFieldPrediction(std::mt19937& random, ShapeTextureVopPlan& plan) {
  std::uniform_int_distribution<int> across(-10, 10), down(-8, 8);
  int fields = 0;
  for (size_t i = 0; i < plan.mbs.size(); ++i) {
    ShapeTextureMbPlan& mb = plan.mbs[i];
    if (mb.kind == TextureKind::Intra || (random() & 1) == 0) continue;
    mb.kind = TextureKind::OneVector;
    mb.fieldPrediction = true;
    for (int f = 0; f < 2; ++f) {
      mb.fieldRefs[static_cast<size_t>(f)] = static_cast<int>(random() & 1);
      mb.fieldVectors[static_cast<size_t>(f)] = ShapeVector{across(random), down(random)};
    }
    ++fields;
  }
  return fields;
}

// P-VOPs with field-predicted macroblocks: each field reads the field-wise
// padded reference.
TEST(InterlacedShapeVops, FieldPredictedPVopsReadTheFieldPaddedReference) {
  for (uint32_t seed = 1; seed <= 16; ++seed) {
    std::mt19937 random(seed);
    ShapeTextureModel model(kCols, kRows);
    model.SetInterlaced(true);
    ShapeTextureEngine engine;
    engine.SetInterlaced(true);
    for (int picture = 0; picture < 4; ++picture) {
      const bool predicted = picture > 0;
      ShapeTextureVopPlan plan = InterlacedVop(random, predicted);
      const int fields = AddFieldPrediction(random, plan);
      const std::string where = "seed " + std::to_string(seed) + " picture " + std::to_string(picture);
      ASSERT_TRUE(engine.Decode(model.WriteVop(plan), predicted)) << where;
      ASSERT_EQ(engine.Shape(), model.Shape()) << where;
      ExpectPlanes(engine.Planes(), model.Planes(), where + " with " + std::to_string(fields) + " field macroblocks");
    }
  }
}

// Field-predicted P-VOPs whose windows lie elsewhere than their
// reference's: each VOP's fields start at its own first row, the field a
// selector names lies as many field rows away as the windows do, and the
// reference's edges repeat frame-wise beyond its window.
TEST(InterlacedShapeVops, FieldPredictionReachesIntoReferencesInOtherWindows) {
  struct Window {
    int left, top, cols, rows;
  };
  static constexpr Window kWindows[] = {{16, 32, 5, 4}, {48, 32, 3, 3}, {48, 48, 3, 3}, {0, 0, 7, 6},
                                        {2, 6, 4, 2},   {64, 16, 3, 5}, {30, 18, 5, 4}, {16, 16, 2, 2}};
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    std::mt19937 random(seed);
    ShapeTextureModel model(kCols, kRows);
    model.SetInterlaced(true);
    ShapeTextureEngine engine;
    engine.SetInterlaced(true);
    bool predicted = false;
    for (const Window& w : kWindows) {
      const std::string where = "seed " + std::to_string(seed) + " window at " + std::to_string(w.left) + "," +
                                std::to_string(w.top);
      model.MoveTo(ModelWindow{w.left, w.top, w.cols, w.rows});
      engine.MoveWindow(w.left, w.top, w.cols, w.rows);
      ShapeTextureVopPlan plan = RandomTextureVop(random, w.cols * w.rows, predicted);
      AddFieldPrediction(random, plan);
      ASSERT_TRUE(engine.Decode(model.WriteVop(plan), predicted)) << where;
      ASSERT_EQ(engine.Shape(), model.Shape()) << where;
      ExpectPlanes(engine.Planes(), model.Planes(), where);
      predicted = true;
    }
  }
}

// An I-VOP of opaque frame-DCT macroblocks around macroblock 6, whose
// mask keeps only its top field and whose texture is field DCT: its two
// top-field blocks (even rows) carry their values, its bottom-field blocks
// hold nothing of the object and code nothing, and its bottom field is
// padded from the bottom field of its left neighbour (each row its last
// sample), not from its own top field.
TEST(InterlacedShapeMacroblock, OneTransparentFieldIsPaddedFromTheSameFieldOfItsNeighbour) {
  std::mt19937 random(3);
  ShapeTextureModel model(kCols, kRows);
  model.SetInterlaced(true);
  ShapeTextureEngine engine;
  engine.SetInterlaced(true);
  ShapeTextureVopPlan plan = RandomTextureVop(random, kMacroblocks, false);
  for (ShapeTextureMbPlan& mb : plan.mbs) {
    mb.bab.type = kBabOpaque;
    mb.fieldDct = false;
  }
  ShapeTextureMbPlan& mb = plan.mbs[6];
  mb.bab.type = kBabIntraCae;
  mb.bab.ratio = 1;
  mb.bab.mask.fill(1);
  mb.bab.mask = KeepField(mb.bab.mask, 0);
  mb.fieldDct = true;
  const std::array<int, 6>& left = plan.mbs[5].values;
  ASSERT_TRUE(engine.Decode(model.WriteVop(plan), false));
  const TexturePlanes decoded = engine.Planes();
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) {
      const int expected = r % 2 == 0 ? mb.values[static_cast<size_t>(c / 8)] : left[r < 8 ? 1 : 3];
      ASSERT_EQ(decoded.y[static_cast<size_t>((16 + r) * decoded.width + 16 + c)], expected) << r << "," << c;
    }
  ExpectPlanes(decoded, model.Planes(), "one transparent field");
}

// Hand-set macroblock 6 of a P-VOP (intra, field or frame DCT) over
// opaque one-vector macroblocks: the cases random VOPs meet only by chance.
struct FieldCase {
  const char* name;
  bool fieldDct;
  std::array<uint8_t, 256> (*mask)();
};

std::array<uint8_t, 256> TopFieldOnly() {
  std::array<uint8_t, 256> m;
  m.fill(1);
  return KeepField(m, 0);
}
std::array<uint8_t, 256> BottomFieldOnly() {
  std::array<uint8_t, 256> m;
  m.fill(1);
  return KeepField(m, 1);
}
// Frame block 1 only: both field blocks on the left hold part of it.
std::array<uint8_t, 256> TopLeftQuarter() {
  std::array<uint8_t, 256> m{};
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) m[static_cast<size_t>(r * 16 + c)] = 1;
  return m;
}
// Rows 0 and 1 on the left: frame block 1 alone, field blocks 1 and 3.
std::array<uint8_t, 256> TwoRowsOnTheLeft() {
  std::array<uint8_t, 256> m{};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 8; ++c) m[static_cast<size_t>(r * 16 + c)] = 1;
  return m;
}

class InterlacedShapeCases : public testing::TestWithParam<FieldCase> {};

TEST_P(InterlacedShapeCases, DecodeToTheWritersPlanes) {
  const FieldCase& c = GetParam();
  std::mt19937 random(8);
  ShapeTextureModel model(kCols, kRows);
  model.SetInterlaced(true);
  ShapeTextureEngine engine;
  engine.SetInterlaced(true);
  ASSERT_TRUE(engine.Decode(model.WriteVop(InterlacedVop(random, false)), false));
  ShapeTextureVopPlan plan = InterlacedVop(random, true);
  for (ShapeTextureMbPlan& mb : plan.mbs) {
    mb.bab.type = kBabOpaque;
    mb.kind = TextureKind::OneVector;
  }
  ShapeTextureMbPlan& mb = plan.mbs[6];
  mb.bab.type = kBabIntraCae;
  mb.bab.ratio = 1;
  mb.bab.mask = c.mask();
  mb.kind = TextureKind::Intra;
  mb.fieldDct = c.fieldDct;
  ASSERT_TRUE(engine.Decode(model.WriteVop(plan), true));
  ASSERT_EQ(engine.Shape(), model.Shape());
  ExpectPlanes(engine.Planes(), model.Planes(), c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Shape, InterlacedShapeCases,
    testing::Values(FieldCase{"FieldDctWithTheBottomFieldTransparent", true, TopFieldOnly},
                    FieldCase{"FieldDctWithTheTopFieldTransparent", true, BottomFieldOnly},
                    FieldCase{"FrameDctWithTheBottomFieldTransparent", false, TopFieldOnly},
                    FieldCase{"FieldDctOfAQuarterOfTheObject", true, TopLeftQuarter},
                    FieldCase{"FieldDctWithMoreFieldBlocksThanFrameBlocks", true, TwoRowsOnTheLeft}),
    [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

// --- Damage ------------------------------------------------------------------

struct InterlacedStreams {
  std::vector<uint8_t> intra, predicted, bidirectional;
  TexturePlanes intraPlanes;
};

const InterlacedStreams& Built() {
  static const InterlacedStreams built = [] {
    std::mt19937 random(41);
    ShapeTextureModel model(kCols, kRows);
    model.SetInterlaced(true);
    InterlacedStreams s;
    s.intra = model.WriteVop(InterlacedVop(random, false));
    s.intraPlanes = model.Planes();
    ShapeTextureVopPlan predicted = InterlacedVop(random, true);
    AddFieldPrediction(random, predicted);
    s.predicted = model.WriteVop(predicted);
    s.bidirectional = model.WriteVop(InterlacedVop(random, true, true));
    return s;
  }();
  return built;
}

// 0 I-VOP, 1 P-VOP, 2 B-VOP after the I- and P-VOP.
template <int kType>
void RunMutant(const std::vector<uint8_t>& mutant, std::mt19937&) {
  const InterlacedStreams& built = Built();
  ShapeTextureEngine engine;
  engine.SetInterlaced(true);
  ASSERT_TRUE(engine.Decode(built.intra, false));
  if (kType == 2) {
    ASSERT_TRUE(engine.Decode(built.predicted, true));
    engine.DecodeB(mutant);
  } else {
    engine.Decode(mutant, kType == 1);
  }
  ASSERT_TRUE(engine.Decode(built.intra, false));
  ExpectPlanes(engine.Planes(), built.intraPlanes, "after a mutant");
}

TEST(InterlacedShapeDamage, MutatedVopsNeverReadOrWriteOutsideAndTheNextIVopDecodes) {
  spl_test::RunMutants(Built().intra, &RunMutant<0>);
  spl_test::RunMutants(Built().predicted, &RunMutant<1>);
  spl_test::RunMutants(Built().bidirectional, &RunMutant<2>);
}

TEST(InterlacedShapeDamage, CutVopsFailAndTheNextIVopDecodes) {
  const InterlacedStreams& built = Built();
  ShapeTextureEngine engine;
  engine.SetInterlaced(true);
  // Cut in its first half, before its last packet begins, a VOP fails.
  for (const std::vector<uint8_t>* body : {&built.intra, &built.predicted}) {
    for (size_t cut = 0; cut < body->size() / 2; ++cut) {
      ASSERT_TRUE(engine.Decode(built.intra, false));
      const std::vector<uint8_t> part(body->begin(), body->begin() + static_cast<ptrdiff_t>(cut));
      EXPECT_FALSE(engine.Decode(part, body == &built.predicted)) << "cut at " << cut;
    }
  }
  ASSERT_TRUE(engine.Decode(built.intra, false));
  ExpectPlanes(engine.Planes(), built.intraPlanes, "after the cuts");
}

}  // namespace
}  // namespace mpeg4dec_test
