// Binary alpha blocks written by the test-only shape writer, whose own
// model says what a decoder must make of them: masks of every conversion
// ratio and both scans, all seven P-VOP types with their vectors, the
// hand-checked corners of the syntax, and damaged data.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/shape/shape_status.h"
#include "mpeg4dec/engine/tests/shape_encoder_tables.h"
#include "mpeg4dec/engine/tests/shape_test_support.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;
using test_support::BitWriter;

constexpr int kCols = 4, kRows = 3;

struct CodingCase {
  int ratio;
  bool horizontal;
  bool noRatioBit;  // change_conv_ratio_disable
};

std::string CaseName(const testing::TestParamInfo<CodingCase>& info) {
  return "Ratio" + std::to_string(info.param.ratio) + (info.param.horizontal ? "Horizontal" : "Transposed") +
         (info.param.noRatioBit ? "NoRatioBit" : "");
}

const CodingCase kCodingCases[] = {{1, true, false}, {1, false, false}, {2, true, false}, {2, false, false},
                                   {4, true, false}, {4, false, false}, {1, true, true},  {1, false, true}};

BabPlan CaePlan(std::mt19937& random, int type, const CodingCase& c) {
  BabPlan plan;
  plan.type = type;
  plan.ratio = c.ratio;
  plan.horizontal = c.horizontal;
  plan.mask = RandomMask(random);
  return plan;
}

// Mostly context-coded BABs, some transparent and opaque ones around them.
ShapeVopPlan IntraVop(std::mt19937& random, const CodingCase& c) {
  ShapeVopPlan vop;
  std::uniform_int_distribution<int> pick(0, 5);
  for (int i = 0; i < kCols * kRows; ++i) {
    const int roll = pick(random);
    vop.babs.push_back(CaePlan(random, roll == 0 ? kBabTransparent : roll == 1 ? kBabOpaque : kBabIntraCae, c));
  }
  vop.packetStarts = {6};
  return vop;
}

ShapeVopPlan PredictedVop(std::mt19937& random, const CodingCase& c) {
  ShapeVopPlan vop;
  vop.predicted = true;
  std::uniform_int_distribution<int> type(0, 6), magnitude(-6, 6);
  for (int i = 0; i < kCols * kRows; ++i) {
    BabPlan plan = CaePlan(random, type(random), c);
    do {
      plan.difference = ShapeVector{magnitude(random), magnitude(random)};
    } while (plan.difference.x == 0 && plan.difference.y == 0);
    vop.babs.push_back(plan);
  }
  vop.packetStarts = {5};
  return vop;
}

void ExpectSameShape(const ShapeVopDecoder& decoder, const ShapeModel& model, const std::string& what) {
  ASSERT_EQ(decoder.Plane(), model.Plane()) << what;
  for (int i = 0; i < kCols * kRows; ++i) {
    EXPECT_EQ(decoder.Results()[static_cast<size_t>(i)].babType, model.TypeAt(i % kCols, i / kCols)) << what;
    if (model.TypeAt(i % kCols, i / kCols) >= kBabInterCaeNoMvd) {
      EXPECT_EQ(decoder.Results()[static_cast<size_t>(i)].shapeVector.x, model.VectorAt(i % kCols, i / kCols).x);
      EXPECT_EQ(decoder.Results()[static_cast<size_t>(i)].shapeVector.y, model.VectorAt(i % kCols, i / kCols).y);
    }
  }
}

class BabRoundTrip : public testing::TestWithParam<CodingCase> {};

TEST_P(BabRoundTrip, IntraVopMasksComeBackAsTheWriterUpsampledThem) {
  const CodingCase& c = GetParam();
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    std::mt19937 random(seed);
    ShapeModel model(kCols, kRows);
    model.SetChangeConvRatioDisable(c.noRatioBit);
    const ShapeVopPlan vop = IntraVop(random, c);
    int64_t bits = 0;
    const std::vector<uint8_t> data = WriteShapeVop(model, vop, &bits);
    ShapeVopDecoder decoder(kCols, kRows, c.noRatioBit);
    EXPECT_EQ(decoder.Decode(data, vop), 0);
    EXPECT_EQ(decoder.BitsRead(), bits) << "seed " << seed;
    ExpectSameShape(decoder, model, "seed " + std::to_string(seed));
  }
}

TEST_P(BabRoundTrip, PredictedVopOfEveryTypeComesBackAfterAnIntraVop) {
  const CodingCase& c = GetParam();
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    std::mt19937 random(seed * 7919);
    ShapeModel model(kCols, kRows);
    model.SetChangeConvRatioDisable(c.noRatioBit);
    ShapeVopDecoder decoder(kCols, kRows, c.noRatioBit);
    const ShapeVopPlan intra = IntraVop(random, c);
    ASSERT_EQ(decoder.Decode(WriteShapeVop(model, intra), intra), 0);
    for (int picture = 0; picture < 3; ++picture) {
      const ShapeVopPlan vop = PredictedVop(random, c);
      int64_t bits = 0;
      const std::vector<uint8_t> data = WriteShapeVop(model, vop, &bits);
      EXPECT_EQ(decoder.Decode(data, vop), 0);
      EXPECT_EQ(decoder.BitsRead(), bits);
      ExpectSameShape(decoder, model, "seed " + std::to_string(seed) + " picture " + std::to_string(picture));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Bab, BabRoundTrip, testing::ValuesIn(kCodingCases), CaseName);

// Decodes one I-VOP BAB per macroblock of a 3 x 2 VOP from hand-made bits.
struct SmallVop {
  ShapeVopDecoder decoder{3, 2};
  std::vector<uint8_t> plane;
};

TEST(BabEdgeCases, FirstMacroblockOfAPacketReadsBabTypeInContextZero) {
  namespace t = shape_tables;
  // Row 0 opaque; the packet starts at (1, 1), whose neighbours are then
  // not available: its word is read in context 0, not in the context of
  // three opaque neighbours above (27 + 9 + 3) and the opaque one left.
  const int opaqueAround = 27 + 9 + 3 + 1;
  const std::string word = t::kBabIWord[0][kBabOpaque];
  ASSERT_NE(word, std::string(t::kBabIWord[opaqueAround][kBabOpaque])) << "the case needs words that differ";
  BitWriter w;
  auto put = [&](const std::string& s) {
    for (char ch : s) w.Bit(ch == '1');
  };
  put(t::kBabIWord[0][kBabOpaque]);             // (0, 0): context 0
  put(t::kBabIWord[1][kBabOpaque]);             // (1, 0): left opaque
  put(t::kBabIWord[1][kBabOpaque]);             // (2, 0)
  put(t::kBabIWord[9 + 3][kBabOpaque]);         // (0, 1): above and above-right opaque
  put(word);                                    // (1, 1): first of the packet
  put(t::kBabIWord[1][kBabTransparent]);        // (2, 1): left opaque, above not in the packet
  const int64_t bits = static_cast<int64_t>(w.BitCount());
  w.Bits(0xFF, 8);
  const std::vector<uint8_t> data = w.Take();
  ShapeVopDecoder decoder(3, 2);
  ShapeVopPlan plan;
  plan.babs.resize(6);
  plan.packetStarts = {4};
  EXPECT_EQ(decoder.Decode(data, plan), 0);
  EXPECT_EQ(decoder.Results()[4].babType, kBabOpaque);
  EXPECT_EQ(decoder.Results()[5].babType, kBabTransparent);
  EXPECT_EQ(decoder.BitsRead(), bits);
}

TEST(BabEdgeCases, ChangeConvRatioDisableReadsNoRatioBit) {
  // The same BAB written with and without the ratio bit: each decodes only
  // with its own setting, to the same mask.
  for (bool disable : {false, true}) {
    std::mt19937 random(3);
    ShapeModel model(1, 1);
    model.SetChangeConvRatioDisable(disable);
    ShapeVopPlan vop;
    vop.babs.push_back(CaePlan(random, kBabIntraCae, CodingCase{1, true, disable}));
    int64_t bits = 0;
    const std::vector<uint8_t> data = WriteShapeVop(model, vop, &bits);
    ShapeVopDecoder decoder(1, 1, disable);
    EXPECT_EQ(decoder.Decode(data, vop), 0);
    EXPECT_EQ(decoder.Plane(), model.Plane());
    EXPECT_EQ(decoder.BitsRead(), bits);
  }
}

struct MvdCase {
  const char* name;
  const char* bits;  // after the bab_type word
  int x, y;
};

class ShapeMvdCoding : public testing::TestWithParam<MvdCase> {};

TEST_P(ShapeMvdCoding, DecodesTheDifferenceAsHandCoded) {
  const MvdCase& c = GetParam();
  // A P-VOP of one macroblock after an intra VOP of one transparent BAB:
  // its bab_type comes from the table of a transparent predecessor.
  ShapeVopDecoder decoder(1, 1);
  ShapeVopPlan intra;
  intra.babs.resize(1);
  BitWriter first;
  for (const char* p = shape_tables::kBabIWord[0][kBabTransparent]; *p; ++p) first.Bit(*p == '1');
  ASSERT_EQ(decoder.Decode(first.Take(), intra), 0);
  BitWriter w;
  for (const char* p = shape_tables::kBabPWord[0][kBabNoUpdate]; *p; ++p) w.Bit(*p == '1');
  for (const char* p = c.bits; *p; ++p) w.Bit(*p == '1');
  const int64_t bits = static_cast<int64_t>(w.BitCount());
  w.Bits(0xFF, 8);
  const std::vector<uint8_t> data = w.Take();
  ShapeVopPlan vop;
  vop.predicted = true;
  vop.babs.resize(1);
  EXPECT_EQ(decoder.Decode(data, vop), 0);
  EXPECT_EQ(decoder.Results()[0].babType, kBabNoUpdate);
  EXPECT_EQ(decoder.Results()[0].shapeVector.x, c.x);
  EXPECT_EQ(decoder.Results()[0].shapeVector.y, c.y);
  EXPECT_EQ(decoder.BitsRead(), bits);
}

INSTANTIATE_TEST_SUITE_P(
    Bab, ShapeMvdCoding,
    testing::Values(
        // x = 0: y from the second table, which has no 0: "0" is 1.
        MvdCase{"ZeroXThenYOneFromTheSecondTable", "0" "0" "1", 0, 1},
        MvdCase{"ZeroXThenYMinusThree", "0" "110" "0", 0, -3},
        MvdCase{"ZeroXThenYSixteen", "0" "1111111111111110" "1", 0, 16},
        // x != 0: y from the first table, where "0" is 0 and takes no sign.
        MvdCase{"XMinusTwoAndYZero", "110" "0" "0", -2, 0},
        MvdCase{"XSixteenAndYMinusOne", "11111111111111110" "1" "10" "0", 16, -1}),
    [](const testing::TestParamInfo<MvdCase>& info) { return std::string(info.param.name); });

TEST(BabEdgeCases, RatioFourIsUpsampledTwiceToTheWritersMask) {
  // A 4x4 pattern whose two up-samplings differ from one doubling: the
  // writer's model goes 4 -> 8 -> 16 independently of the decoder.
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    std::mt19937 random(seed);
    ShapeModel model(1, 1);
    ShapeVopPlan vop;
    vop.babs.push_back(CaePlan(random, kBabIntraCae, CodingCase{4, seed % 2 == 0, false}));
    const std::vector<uint8_t> data = WriteShapeVop(model, vop);
    ShapeVopDecoder decoder(1, 1);
    EXPECT_EQ(decoder.Decode(data, vop), 0);
    EXPECT_EQ(decoder.Plane(), model.Plane()) << "seed " << seed;
  }
}

TEST(BabEdgeCases, FullyOpaqueIntraCaeGivesOpaqueStatusNotBoundary) {
  // The BAB at (1, 1) of a 3 x 2 VOP, among opaque neighbours, so that its
  // borders are opaque at every ratio.
  for (int ratio : {1, 2, 4}) {
    ShapeModel model(3, 2);
    ShapeVopPlan vop;
    vop.babs.resize(6);
    for (int i : {0, 1, 2, 3}) vop.babs[static_cast<size_t>(i)].type = kBabOpaque;
    vop.babs[4].type = kBabIntraCae;
    vop.babs[4].ratio = ratio;
    vop.babs[4].mask.fill(1);
    vop.babs[5].type = kBabTransparent;
    ShapeVopDecoder decoder(3, 2);
    EXPECT_EQ(decoder.Decode(WriteShapeVop(model, vop), vop), 0);
    const BabResult& r = decoder.Results()[4];
    EXPECT_EQ(r.babType, kBabIntraCae);
    EXPECT_EQ(r.status, kShapeOpaque) << "ratio " << ratio;
    for (int8_t s : r.blockStatus) EXPECT_EQ(s, kShapeOpaque) << "ratio " << ratio;
  }
}

TEST(ShapeStatus, BlocksFieldsAndChromaFollowTheMask) {
  BabResult r;
  // Block 1 opaque, block 2 empty, blocks 3 and 4: one sample each in the
  // last row (an odd row: the bottom field).
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) r.bab[y * 16 + x] = 255;
  r.bab[15 * 16 + 0] = 255;
  r.bab[15 * 16 + 9] = 255;
  ComputeBlockStatus(r);
  EXPECT_EQ(r.status, kShapeBoundary);
  EXPECT_EQ(r.blockStatus[0], kShapeOpaque);
  EXPECT_EQ(r.blockStatus[1], kShapeTransparent);
  EXPECT_EQ(r.blockStatus[2], kShapeBoundary);
  EXPECT_EQ(r.blockStatus[3], kShapeBoundary);
  EXPECT_EQ(r.blockStatus[4], kShapeBoundary);
  ComputeChromaShape(r, false);
  EXPECT_EQ(r.chromaShape[7 * 8 + 0], 255);  // from luma row 15
  EXPECT_EQ(r.chromaShape[7 * 8 + 4], 255);  // luma column 9
  EXPECT_EQ(r.chromaShape[7 * 8 + 1], 0);
  EXPECT_EQ(r.chromaShape[0], 255);
  // Field-wise: chroma row 7 (bottom field, k = 3) from luma rows 13 and 15.
  ComputeChromaShape(r, true);
  EXPECT_EQ(r.chromaShape[7 * 8 + 0], 255);
  EXPECT_EQ(r.chromaShape[6 * 8 + 0], 0);  // top field: luma rows 12 and 14
  EXPECT_EQ(r.chromaShape[1 * 8 + 0], 255);  // bottom field from rows 1 and 3
  EXPECT_EQ(r.lumaFieldStatus[0], kShapeBoundary);
  EXPECT_EQ(r.lumaFieldStatus[1], kShapeBoundary);
  BabResult full;
  full.bab.fill(255);
  ComputeChromaShape(full, true);
  EXPECT_EQ(full.lumaFieldStatus[0], kShapeOpaque);
  EXPECT_EQ(full.chromaFieldStatus[1], kShapeOpaque);
}

}  // namespace
}  // namespace mpeg4dec_test
