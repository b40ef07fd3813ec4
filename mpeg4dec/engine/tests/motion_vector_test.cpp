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

// The input vectors are half-open: a wrapped component lies in -range..range-1, so range 32 gives
// -32..31. The cases use three values of umv, each with its own wrap rule; prediction influences
// the result only in the rule for umv 1.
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

// With umv 0 an overflow moves by twice the range: 130 with range 128 becomes 130 - 256 = -126.
// With umv 1 the step depends on the prediction: from 40, a sum of 70 drops by 64 to 6, while from
// 0, a sum of -40 rises by 32 to -8. With umv 2 the sum passes through, even at -208 with range
// 64.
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

// The sizes sit on both sides of each step: width 352 still has 64 half samples and 356 already
// 128. Heights step at 288 and 576 where widths step at 352 and 704, so the direction has to be
// passed along with the size.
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

// A lone 1 is zero. Otherwise a 0 opens the code, and pairs of a magnitude bit and a continuing 1
// follow, appended to a leading 1; the sign and a closing 0 end it. In 01110 the pair 1,1 makes
// the magnitude binary 11, and sign 1 gives -3.
struct UvlcCase {
  const char* name;
  const char* bits;
  int32_t value;
};

class Uvlc : public testing::TestWithParam<UvlcCase> {};

TEST_P(Uvlc, DecodesTheDifference) {
  test_support::BitWriter w;
  for (const char* c = GetParam().bits; *c; ++c) w.Bit(*c == '1');
  // Zeros after the code give the reader data beyond it, so the position check below shows that
  // decoding stops at the code's own last bit.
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
  // The first bit must be 0, since a leading 1 would be the complete code for zero. Every later
  // pair then asks for another, and the 64-byte buffer is far longer than the 40 bits allowed, so
  // the end of data cannot be what stops the loop.
  ones[0] = 0x7F;
  CoreBitReader r;
  r.Bind(ones.data(), ones.size());
  DecodeUvlc(r);
  EXPECT_LE(r.BitPosition(), 40);
}

struct MvdCase {
  const char* name;
  int32_t umv, fcode;
  // Space-separated: "cN" the motion code of table value N, else raw bits.
  const char* bits;
  bool decodes;
  int32_t x, y;
  int64_t consumed;  // -1: every bit of `bits`
};

class Mvd : public testing::TestWithParam<MvdCase> {
 protected:
  // The tables are held from before the body to after it, so the pointer the test takes from
  // GlobalTables stays covered by this acquisition.
  void SetUp() override { AcquireGlobalTables(); }
  void TearDown() override { ReleaseGlobalTables(); }
};

TEST_P(Mvd, DecodesBothComponentsAndConsumesTheirBits) {
  const MvdCase& c = GetParam();
  const SharedVlcTables* tables = GlobalTables();
  ASSERT_NE(tables, nullptr);
  test_support::BitWriter w;
  int64_t length = 0;
  auto put = [&](const char* text) {
    for (const char* b = text; *b; ++b, ++length) w.Bit(*b == '1');
  };
  std::string token;
  // The loop has no condition because the terminating null must first flush the last token, just
  // as a space does; the break comes after that.
  for (const char* p = c.bits;; ++p) {
    if (*p != ' ' && *p != 0) {
      token += *p;
      continue;
    }
    if (!token.empty() && token[0] == 'c') {
      const int value = std::stoi(token.substr(1));
      const VlcCodeText* code = VlcMvdCodes;
      while (code->text && code->value != value) ++code;
      // The table ends in an entry with null text, so reaching it means the case names a value
      // that has no code.
      ASSERT_NE(code->text, nullptr) << token;
      put(code->text);
    } else {
      put(token.c_str());
    }
    token.clear();
    if (*p == 0) break;
  }
  w.Bits(0, 32);
  const std::vector<uint8_t> data = w.Take();
  CoreBitReader r;
  r.Bind(data.data(), data.size());
  VectorCoding coding;
  coding.shortHeaderUmv = c.umv;
  coding.fcode = c.fcode;
  // With f_code 3 the scale is 4 and a residual has 2 bits. For "c29 10" the motion code is -3 and
  // the residual 2, so the magnitude is (3 - 1) * 4 + 2 + 1 = 11 and the component -11.
  coding.scale = 1 << (c.fcode - 1);
  coding.range = 16 << c.fcode;
  // Neither component is 99 in any case, so a successful decode that left one unwritten would fail
  // the comparison.
  MotionVector diff{99, 99};
  ASSERT_EQ(DecodeMvd(r, tables->mvd, coding, diff), c.decodes);
  // Failure has an exact position too: an undecodable first code leaves the reader at 0, an
  // undecodable second one after the first component's code and residual, 3 + 2 = 5 bits.
  EXPECT_EQ(r.BitPosition(), c.consumed < 0 ? length : c.consumed);
  if (c.decodes) {
    EXPECT_EQ(diff.x, c.x);
    EXPECT_EQ(diff.y, c.y);
  }
}

// Values: 32 + motion_code. Residuals follow their own code; f_code 7 takes
// the longest codes with the longest residuals.
INSTANTIATE_TEST_SUITE_P(
    Vectors, Mvd,
    testing::Values(MvdCase{"ZeroCodesTakeNoResidual", 0, 3, "c32 c32", true, 0, 0, -1},
                    MvdCase{"FcodeOneHasNoResidual", 0, 1, "c29 c35", true, -3, 3, -1},
                    MvdCase{"ResidualScalesTheCode", 0, 3, "c29 10 c32", true, -11, 0, -1},
                    MvdCase{"BothComponentsWithResiduals", 0, 3, "c33 11 c31 00", true, 4, -1, -1},
                    MvdCase{"LongestCodesAndResiduals", 0, 7, "c0 111111 c64 000000", true, -2048, 1985, -1},
                    MvdCase{"FirstUndecodableConsumesNothing", 0, 3, "0000000000000 c32", false, 0, 0, 0},
                    MvdCase{"SecondUndecodableKeepsTheFirstRead", 0, 3, "c33 01 0000000000000", false, 0, 0, 5},
                    MvdCase{"UvlcPair", 2, 1, "010 00100", true, -1, 2, -1},
                    MvdCase{"UvlcOneOneSkipsTheBitAfter", 2, 1, "000 000 1", true, 1, 1, -1}),
    [](const testing::TestParamInfo<MvdCase>& info) { return std::string(info.param.name); });

TEST(Vectors, ChromaVectorsRoundTowardsHalfSamples) {
  const std::vector<std::pair<int32_t, int32_t>> oneVector = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 3},
                                                              {-1, -1}, {-2, -1}, {-4, -2}, {-5, -3}};
  for (const auto& [luma, chroma] : oneVector) EXPECT_EQ(ChromaFromLuma(luma), chroma) << luma;
  // The sum of four vectors is rounded by its remainder modulo 16: up to 2 goes down, 3 to 13
  // gives the half sample, 14 and 15 go up. The pairs 2 and 3, 13 and 14 sit on those edges.
  const std::vector<std::pair<int32_t, int32_t>> fourVectors = {{0, 0},  {2, 0},  {3, 1},   {13, 1}, {14, 2},
                                                                {16, 2}, {-3, -1}, {-14, -2}, {-17, -2}};
  for (const auto& [sum, chroma] : fourVectors) EXPECT_EQ(ChromaFromSumOfFour(sum), chroma) << sum;
}

// Every component a vector can take (direct mode limits them to 2^16):
// the magnitude's rounding with the sign put back.
TEST(Vectors, ChromaVectorsFollowTheMagnitudeRuleAcrossTheRange) {
  for (int32_t luma = -(1 << 17); luma <= (1 << 17); ++luma) {
    const int32_t magnitude = luma < 0 ? -luma : luma;
    // For 5 this gives 1 * 2 + 1 = 3. Working on the magnitude keeps the rounding symmetric, so -5
    // gives -3.
    const int32_t rounded = (magnitude / 4) * 2 + (magnitude % 4 != 0 ? 1 : 0);
    ASSERT_EQ(ChromaFromLuma(luma), luma < 0 ? -rounded : rounded) << luma;
  }
}

TEST(Texture, DcScalersFollowTheQuantiser) {
  // The quantisers stand at the ends of the pieces of each scale. Luma is 8 up to 4, 2q up to 8, q
  // + 8 up to 24, then 2q - 16; chroma is 8 up to 4, (q + 13) / 2 rounded down up to 24, then q -
  // 6. For q = 8 chroma is 21 / 2 = 10.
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
