// Vector arithmetic of the macroblock layer: the range wrap of each vector
// mode, H.263 UVLC differences, f_code residuals, the chroma rounding and
// the DC scalers.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/vop/vop_decoder.h"
#include "tests/support/bit_writer.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

struct WrapCase {
  const char* name;
  int32_t umv, range, prediction, sum, wrapped;
};

class Wrap : public testing::TestWithParam<WrapCase> {};

TEST_P(Wrap, BringsTheSumIntoRange) {
  const WrapCase& c = GetParam();
  VectorCoding coding;
  coding.range = c.range;
  coding.shortHeaderUmv = c.umv;
  EXPECT_EQ(WrapMv(c.sum, c.prediction, coding), c.wrapped);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, Wrap,
    testing::Values(WrapCase{"InRangeStays", 0, 32, 10, 31, 31}, WrapCase{"PastTheTopWrapsDown", 0, 32, 20, 32, -32},
                    WrapCase{"BelowTheBottomWrapsUp", 0, 32, -20, -33, 31},
                    WrapCase{"LargerFcodeRange", 0, 128, 100, 130, -126},
                    WrapCase{"UnrestrictedFarPredictionAboveWrapsBy64", 1, 64, 40, 70, 6},
                    WrapCase{"UnrestrictedNearPredictionWrapsBy32", 1, 64, 0, -40, -8},
                    WrapCase{"UnrestrictedNearPredictionInWindowStays", 1, 64, 0, 31, 31},
                    WrapCase{"UnrestrictedFarPredictionBelowWrapsBy64", 1, 64, -40, -70, -6},
                    WrapCase{"UvlcVectorsAreNeverWrapped", 2, 64, -20, -208, -208}),
    [](const testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

struct LimitCase {
  int32_t size;
  bool vertical;
  int32_t limit;  // half samples
};
class UvlcLimit : public testing::TestWithParam<LimitCase> {};

// Tables D.1 (width) and D.2 (height) of H.263: 32 samples up to CIF's
// width or height, then doubling with each doubling of the picture.
TEST_P(UvlcLimit, FollowsThePictureSizeInItsDirection) {
  EXPECT_EQ(UvlcVectorLimit(GetParam().size, GetParam().vertical), GetParam().limit);
}

INSTANTIATE_TEST_SUITE_P(Sizes, UvlcLimit,
                         testing::Values(LimitCase{352, false, 64}, LimitCase{356, false, 128},
                                         LimitCase{704, false, 128}, LimitCase{708, false, 256},
                                         LimitCase{1408, false, 256}, LimitCase{2048, false, 512},
                                         LimitCase{288, true, 64}, LimitCase{292, true, 128},
                                         LimitCase{576, true, 128}, LimitCase{1152, true, 256}),
                         [](const auto& info) {
                           return std::string(info.param.vertical ? "Height" : "Width") +
                                  std::to_string(info.param.size);
                         });

struct UvlcCase {
  const char* name;
  const char* bits;
  int32_t value;
};

class Uvlc : public testing::TestWithParam<UvlcCase> {};

TEST_P(Uvlc, DecodesTheDifference) {
  test_support::BitWriter w;
  for (const char* c = GetParam().bits; *c; ++c) w.Bit(*c == '1');
  w.Bits(0, 32);
  const std::vector<uint8_t> data = w.Take();
  CoreBitReader r;
  r.Bind(data.data(), data.size());
  EXPECT_EQ(DecodeUvlc(r), GetParam().value);
  EXPECT_EQ(r.BitPosition(), static_cast<int64_t>(std::string(GetParam().bits).size()));
}

INSTANTIATE_TEST_SUITE_P(Vectors, Uvlc,
                         testing::Values(UvlcCase{"Zero", "1", 0}, UvlcCase{"PlusOne", "000", 1},
                                         UvlcCase{"MinusOne", "010", -1}, UvlcCase{"PlusTwo", "00100", 2},
                                         UvlcCase{"MinusThree", "01110", -3}, UvlcCase{"PlusFour", "0010100", 4}),
                         [](const testing::TestParamInfo<UvlcCase>& info) { return std::string(info.param.name); });

TEST(Vectors, AnEndlessRunOfUvlcContinuationsStopsAfterTheLongestCode) {
  std::vector<uint8_t> ones(64, 0xFF);
  ones[0] = 0x7F;
  CoreBitReader r;
  r.Bind(ones.data(), ones.size());
  DecodeUvlc(r);
  EXPECT_LE(r.BitPosition(), 40);
}

TEST(Vectors, AnFcodeResidualScalesTheMotionCode) {
  AcquireGlobalTables();
  const SharedVlcTables* tables = GlobalTables();
  ASSERT_NE(tables, nullptr);
  // motion_code -3 (value 29) with f_code 3: residual 2 bits "10" -> -((3 - 1) * 4 + 2 + 1) = -11.
  test_support::BitWriter w;
  for (const VlcCodeText* c = VlcMvdCodes; c->text; ++c)
    if (c->value == 29)
      for (const char* b = c->text; *b; ++b) w.Bit(*b == '1');
  w.Bits(0b10, 2).Bits(0, 32);
  const std::vector<uint8_t> data = w.Take();
  CoreBitReader r;
  r.Bind(data.data(), data.size());
  VectorCoding coding;
  coding.fcode = 3;
  coding.scale = 4;
  coding.range = 128;
  int32_t diff = 0;
  EXPECT_TRUE(DecodeMvdComponent(r, tables->mvd, coding, diff));
  EXPECT_EQ(diff, -11);
  ReleaseGlobalTables();
}

TEST(Vectors, ChromaVectorsRoundTowardsHalfSamples) {
  const std::vector<std::pair<int32_t, int32_t>> oneVector = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 3},
                                                              {-1, -1}, {-2, -1}, {-4, -2}, {-5, -3}};
  for (const auto& [luma, chroma] : oneVector) EXPECT_EQ(ChromaFromLuma(luma), chroma) << luma;
  const std::vector<std::pair<int32_t, int32_t>> fourVectors = {{0, 0},  {2, 0},  {3, 1},   {13, 1}, {14, 2},
                                                                {16, 2}, {-3, -1}, {-14, -2}, {-17, -2}};
  for (const auto& [sum, chroma] : fourVectors) EXPECT_EQ(ChromaFromSumOfFour(sum), chroma) << sum;
}

TEST(Texture, DcScalersFollowTheQuantiser) {
  const std::vector<std::tuple<int32_t, int32_t, int32_t>> cases = {{1, 8, 8},   {4, 8, 8},   {5, 10, 9},
                                                                    {8, 16, 10}, {9, 17, 11}, {24, 32, 18},
                                                                    {25, 34, 19}, {31, 46, 25}};
  for (const auto& [q, luma, chroma] : cases) {
    EXPECT_EQ(DcScaler(q, true), luma) << q;
    EXPECT_EQ(DcScaler(q, false), chroma) << q;
  }
}

}  // namespace
}  // namespace mpeg4dec_test
