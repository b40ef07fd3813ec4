// Vectors, coded-block flags and alpha headers of macroblocks with shape:
// only non-transparent blocks carry vectors and cbpy/cbpa bits.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/motion/shape_vectors.h"
#include "mpeg4dec/engine/texture/alpha_header.h"
#include "tests/support/bit_writer.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

// One-letter statuses let each case's layout read as four blocks in raster order, so {T, T, B, O}
// has its top row transparent.
constexpr int8_t T = kShapeTransparent, B = kShapeBoundary, O = kShapeOpaque;

// Fills slots 1 to 4, one per luma block, and leaves slot 0, the macroblock's own vector, at zero.
// The four-block chroma cases therefore can't get their expected result from slot 0.
MbVectorSet BlockVectors(MotionVector b1, MotionVector b2, MotionVector b3, MotionVector b4) {
  MbVectorSet v{};
  v[1] = b1, v[2] = b2, v[3] = b3, v[4] = b4;
  return v;
}

struct FillCase {
  const char* name;
  LumaBlockStatus status;
  // Block numbers rather than vectors: the test gives block n the vector {n, 0}, so the x found in
  // a slot afterwards names the block it came from.
  std::array<int, 4> donors;  // the block (1-4) whose vector each block ends with
};
class FillTransparentBlockMvsTest : public testing::TestWithParam<FillCase> {};

TEST_P(FillTransparentBlockMvsTest, TransparentBlocksTakeTheFirstHoldingNeighbourInOrder) {
  const FillCase& c = GetParam();
  MbVectorSet v = BlockVectors({1, 0}, {2, 0}, {3, 0}, {4, 0});
  // Transparent blocks lose their own number before the fill, so a slot the fill leaves alone
  // can't match its donor by accident.
  for (int b = 0; b < 4; ++b)
    if (c.status[b] == T) v[1 + b] = kNoVectorMarker;
  FillTransparentBlockMvs(c.status, v);
  for (int b = 0; b < 4; ++b) EXPECT_EQ(v[1 + b].x, c.donors[b]) << "block " << b + 1;
}

// The order of the steps shows in {O, B, T, T}: block 3 finds no vector in block 4 and takes 1
// from block 1, and block 4 then ends with 1 as well, through the already filled block 3, not with
// the 2 of block 2 above it.
INSTANTIATE_TEST_SUITE_P(
    Layouts, FillTransparentBlockMvsTest,
    testing::Values(FillCase{"NoneTransparent", {O, B, B, O}, {1, 2, 3, 4}},
                    FillCase{"Block1FromBlock2", {T, B, O, O}, {2, 2, 3, 4}},
                    FillCase{"Block1FromBlock3WhenBlock2IsTransparentToo", {T, T, B, O}, {3, 3, 3, 4}},
                    // Block 2 tries 1 (filled from 4 by then), so both end with 4's vector.
                    FillCase{"LaterStepsSeeEarlierResults", {T, T, T, B}, {4, 4, 4, 4}},
                    FillCase{"Block3FromBlock4ThenBlock1", {O, B, T, T}, {1, 2, 1, 1}},
                    FillCase{"Block4FromBlock3", {O, O, O, T}, {1, 2, 3, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ChromaCase {
  const char* name;
  MbVectorSet vectors;
  LumaBlockStatus status;
  // fourMvOrDirect selects the source: false uses slot 0 alone, true sums slots 1 to 4 over the
  // blocks that aren't transparent.
  bool fourMvOrDirect, quarterSample;
  MotionVector chroma;
};
class ChromaMvCountedTest : public testing::TestWithParam<ChromaCase> {};

TEST_P(ChromaMvCountedTest, ChromaVectorAveragesTheNonTransparentBlocksOnly) {
  const ChromaCase& c = GetParam();
  EXPECT_EQ(DeriveChromaMvCounted(c.vectors, c.status, c.fourMvOrDirect, c.quarterSample), c.chroma);
}

// Counterpart of BlockVectors for one-vector macroblocks: only slot 0 is set, and the block slots
// stay zero.
MbVectorSet One(MotionVector v) {
  MbVectorSet s{};
  s[0] = v;
  return s;
}

// The 99s sit in transparent blocks and must not reach the sum. In the one-block case, counting
// them would make the sum 5 + 3 * 99 = 302 instead of 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChromaMvCountedTest,
    testing::Values(
        // 1MV half sample: T4 rounding, 5 -> 2 * 1 + T4[1] = 3; -6 -> -(2 + 1).
        ChromaCase{"OneVectorHalfSample", One({5, -6}), {O, O, O, O}, false, false, {3, -3}},
        // 1MV quarter sample: |v| / 4 + T4[|v| % 4]: 5 -> 1 + 1, -8 -> -2.
        ChromaCase{"OneVectorQuarterSample", One({5, -8}), {O, O, O, O}, false, true, {2, -2}},
        // Four blocks, sum 13: (13 / 16) * 2 + T16[13] = 1.
        ChromaCase{"FourBlocksSumOverSixteen", BlockVectors({1, 0}, {3, 0}, {4, 0}, {5, 0}), {O, B, B, O}, true,
                   false, {1, 0}},
        // One block left: sum 5 over k = 1, T4: 2 + 1 = 3 (not 13 / 16).
        ChromaCase{"OneBlockUsesTheTableForFour", BlockVectors({5, 0}, {99, 0}, {99, 0}, {99, 0}), {B, T, T, T},
                   true, false, {3, 0}},
        // Two blocks, sum 7 over 8: T8[7] = 2.
        ChromaCase{"TwoBlocksUseTheTableForEight", BlockVectors({3, 0}, {99, 0}, {4, 0}, {99, 0}), {O, T, B, T},
                   true, false, {2, 0}},
        // Three blocks, sum -22 over 12: -(1 * 2 + T12[10]) = -4.
        ChromaCase{"ThreeBlocksUseTheTableForTwelve", BlockVectors({-7, 0}, {-7, 0}, {99, 0}, {-8, 0}),
                   {O, O, T, B}, true, false, {-4, 0}},
        // Quarter sample over blocks: T16[|s| % 16] + |s| / 16: 18 -> 1 + 0... T16[2] = 0, so 1.
        ChromaCase{"QuarterSampleBlocks", BlockVectors({9, 0}, {9, 0}, {0, 0}, {0, 0}), {O, O, O, O}, true, true,
                   {1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChromaMvCounted, EveryBlockCountMatchesTheRoundingTables) {
  // The rounding tables of the standard for sums over 1..4 blocks.
  const std::vector<std::vector<int>> tables = {{0, 1, 1, 1},
                                                {0, 0, 1, 1, 1, 1, 1, 2},
                                                {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 2, 2},
                                                {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2}};
  // Row k - 1 has 4 * k entries, one for each remainder. Sums up to 200 either way run through
  // every remainder of all four rows many times, with both signs.
  for (int k = 1; k <= 4; ++k)
    for (int s = -200; s <= 200; ++s) {
      // The magnitude is split and the sign put back afterwards, because % on a negative sum would
      // give a negative table index. For k = 2 and s = -15: n = 8, a = 15, so 1 * 2 + tables[1][7]
      // = 4, and the expected value is -4.
      const int n = 4 * k, a = s < 0 ? -s : s;
      const int expected = (a / n) * 2 + tables[k - 1][a % n];
      // ASSERT stops at the first mismatch; with EXPECT a wrong table could report up to 1604
      // failures.
      ASSERT_EQ(ChromaFromSumOfBlocks(s, k), s < 0 ? -expected : expected) << "k " << k << " s " << s;
    }
}

struct SpreadCase {
  const char* name;
  // Packed form: one bit for each non-transparent block, the first such block in the most
  // significant of them.
  int32_t cbpy;
  LumaBlockStatus status;
  // Positional form: always four bits, block 1 in bit 3 down to block 4 in bit 0, whatever the
  // shape.
  int32_t flags;
};
class SpreadCbpyTest : public testing::TestWithParam<SpreadCase> {};

TEST_P(SpreadCbpyTest, BitsGoToTheNonTransparentBlocksInOrder) {
  const SpreadCase& c = GetParam();
  EXPECT_EQ(SpreadCbpyOverBlocks(c.cbpy, c.status), c.flags);
}

// With 0b10 over {T, B, T, O}, the leading 1 goes to block 2 and the 0 to block 4, giving 0b0100.
// When every block is transparent, a set bit has no block to go to and the flags stay 0.
INSTANTIATE_TEST_SUITE_P(Cases, SpreadCbpyTest,
                         testing::Values(SpreadCase{"AllBlocks", 0b1010, {O, O, O, O}, 0b1010},
                                         SpreadCase{"OneBlockCoded", 1, {T, T, B, T}, 0b0010},
                                         SpreadCase{"OneBlockNotCoded", 0, {T, T, B, T}, 0},
                                         SpreadCase{"TwoBlocksMostSignificantFirst", 0b10, {T, B, T, O}, 0b0100},
                                         SpreadCase{"ThreeBlocks", 0b011, {B, T, O, O}, 0b0011},
                                         SpreadCase{"NoBlocks", 1, {T, T, T, T}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Field DCT: cbpy was read for the frame blocks (flags spread over them);
// its bits, most significant first, move to the field blocks.
struct RespreadCase {
  const char* name;
  int32_t frameFlags;
  // The frame status tells which positions of frameFlags carry a bit that was read; the field
  // status tells where those bits go.
  LumaBlockStatus frame, field;
  int32_t fieldFlags;
};
class RespreadCbpyTest : public testing::TestWithParam<RespreadCase> {};

TEST_P(RespreadCbpyTest, FrameBitsGoToTheFieldBlocksInOrder) {
  const RespreadCase& c = GetParam();
  EXPECT_EQ(RespreadCbpyOverFieldBlocks(c.frameFlags, c.frame, c.field), c.fieldFlags);
}

// In the last case the frame bits of blocks 2 and 4 are both 1 and move to field blocks 1 and 2,
// so 0b0101 becomes 0b1100. When the field blocks outnumber the bits, the ones left over get 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, RespreadCbpyTest,
    testing::Values(RespreadCase{"OpaqueKeepsItsBits", 0b0110, {O, O, O, O}, {O, O, O, O}, 0b0110},
                    // Top field only: frame blocks all boundary, field blocks 1 and 2.
                    RespreadCase{"FewerFieldBlocksTakeTheFirstBits", 0b1011, {B, B, B, B}, {O, O, T, T}, 0b1000},
                    // Two rows on the left: frame block 1, field blocks 1 and 3.
                    RespreadCase{"MoreFieldBlocksLeaveTheLastOnesUncoded", 0b1000, {B, T, T, T}, {B, T, B, T}, 0b1000},
                    RespreadCase{"SameCountOtherBlocks", 0b0101, {T, B, T, B}, {B, B, T, T}, 0b1100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ColocatedMacroblock, PositionIsClampedIntoTheReferenceGrid) {
  // Starting at -1, outside any grid, shows that the call really writes both outputs.
  int32_t col = -1, row = -1;
  ASSERT_TRUE(ClampColocatedMb(7, 2, 5, 4, col, row));
  EXPECT_EQ(col, 4);
  EXPECT_EQ(row, 2);
  ASSERT_TRUE(ClampColocatedMb(3, 9, 5, 4, col, row));
  EXPECT_EQ(row, 3);
  // With zero columns there is no last column to clamp to, so the call reports failure instead of
  // a position.
  EXPECT_FALSE(ClampColocatedMb(0, 0, 0, 4, col, row)) << "a reference without macroblocks has no record";
}

// --- Alpha headers -----------------------------------------------------------

class AlphaHeaderTest : public testing::Test {
 protected:
  void SetUp() override { AcquireGlobalTables(); }
  void TearDown() override { ReleaseGlobalTables(); }
  // Usable only between SetUp and TearDown, which hold the tables; the pointer is dereferenced
  // without a check.
  const SharedVlcTables& Tables() const { return *GlobalTables(); }
};

struct AlphaCase {
  const char* name;
  bool intra;
  const char* bits;
  LumaBlockStatus status;
  int32_t coding, acPred, cbpa;
  // Bits read from the start of the header. On failing cases this and the decoded fields are
  // placeholders, since the test returns before comparing them.
  int consumed;
  bool error;
};
// The base fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class AlphaHeaderCaseTest : public AlphaHeaderTest, public testing::WithParamInterface<AlphaCase> {};

TEST_P(AlphaHeaderCaseTest, CodaAndCbpaDecode) {
  const AlphaCase& c = GetParam();
  test_support::BitWriter w;
  for (const char* p = c.bits; *p; ++p) w.Bit(*p == '1');
  // Zero bits after the header keep the reader from running out of data, so a failure comes from
  // the code itself and the consumed count shows where the header ended.
  w.Bits(0, 32);
  const std::vector<uint8_t> data = w.Take();
  CoreBitReader reader;
  reader.Bind(data.data(), data.size());
  AlphaMbHeader header;
  int32_t error = 0;
  if (c.intra)
    DecodeAlphaMbHeaderIntra(reader, Tables(), c.status, header, error);
  else
    DecodeAlphaMbHeaderInter(reader, Tables(), c.status, header, error);
  EXPECT_EQ(error != 0, c.error);
  if (c.error) return;
  EXPECT_EQ(header.coding, c.coding);
  EXPECT_EQ(header.acPred, c.acPred);
  EXPECT_EQ(header.cbpa, c.cbpa);
  EXPECT_EQ(reader.BitPosition(), c.consumed);
}

// Inter headers start with 1 for not coded, 01 for all opaque and 00 for coded, after which cbpa
// follows if any block is left. For "000001" over {B, T, T, O} that is 2 + 4 = 6 bits, and the
// inverted value 0b11 spreads to blocks 1 and 4 as 0b1001.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlphaHeaderCaseTest,
    testing::Values(
        AlphaCase{"IntraAllOpaqueReadsNothingMore", true, "1", {O, O, O, O}, kAlphaAllOpaque, 0, 0, 1, false},
        // cbpy4 "0011" is 0 (intra meaning); cbpa inverts it to 15.
        AlphaCase{"IntraCbpaIsInverted", true, "010011", {O, O, O, O}, kAlphaCoded, 1, 0b1111, 6, false},
        AlphaCase{"InterNotCoded", false, "1", {O, O, O, O}, kAlphaNotCoded, 0, 0, 1, false},
        AlphaCase{"InterAllOpaque", false, "01", {O, O, O, O}, kAlphaAllOpaque, 0, 0, 2, false},
        // One block: cbpy1 "01" is 0, inverted 1: the one block (3) coded.
        AlphaCase{"InterOneBlockCoded", false, "0001", {T, T, B, T}, kAlphaCoded, 0, 0b0010, 4, false},
        AlphaCase{"InterOneBlockNotCoded", false, "001", {T, T, B, T}, kAlphaCoded, 0, 0, 3, false},
        // Two blocks: cbpy2 "0001" is 0, inverted 3: both coded.
        AlphaCase{"InterTwoBlocks", false, "000001", {B, T, T, O}, kAlphaCoded, 0, 0b1001, 6, false},
        AlphaCase{"NoBlockReadsNoCbpa", false, "00", {T, T, T, T}, kAlphaCoded, 0, 0, 2, false},
        AlphaCase{"UndecodableCbpaFails", true, "0000000000", {O, O, O, O}, 0, 0, 0, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct AlphaQuantCase {
  const char* name;
  int32_t q, vopAlpha, vopQuant;
  bool noUpdate;
  int32_t alpha;
  bool error;
};
class AlphaQuantiserTest : public testing::TestWithParam<AlphaQuantCase> {};

TEST_P(AlphaQuantiserTest, ScaledIntoOneToSixtyThreeOrTheVopFails) {
  const AlphaQuantCase& c = GetParam();
  int32_t error = 0;
  // The returned value is compared on failing cases too: an error still yields a quantiser within
  // 1 to 63.
  EXPECT_EQ(AlphaQuantiser(c.q, c.vopAlpha, c.vopQuant, c.noUpdate, error), c.alpha);
  EXPECT_EQ(error != 0, c.error);
}

// Scaling is q * vopAlpha / vopQuant: 10 * 12 / 8 = 15, while 1 * 1 / 31 gives 0 and is raised to
// 1. 31 * 63 / 1 = 1953 is cut to 63 and flagged as an error. Without update, 40 is returned as it
// is, where scaling would have given 50. A zero in either VOP quantiser gives 1 with an error, and
// a zero vopAlpha does so even without update.
INSTANTIATE_TEST_SUITE_P(Cases, AlphaQuantiserTest,
                         testing::Values(AlphaQuantCase{"Scaled", 10, 12, 8, false, 15, false},
                                         AlphaQuantCase{"AtLeastOne", 1, 1, 31, false, 1, false},
                                         AlphaQuantCase{"VopAlphaQuantiserWithoutUpdate", 10, 40, 8, true, 40, false},
                                         AlphaQuantCase{"AboveSixtyThreeFails", 31, 63, 1, false, 63, true},
                                         AlphaQuantCase{"ZeroVopAlphaQuantiserFails", 5, 0, 5, true, 1, true},
                                         AlphaQuantCase{"ZeroVopQuantiserFails", 5, 10, 0, false, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mpeg4dec_test
