// Inverse quantisation: the reconstruction rules of both methods, their
// saturation, the mismatch control of MPEG inter blocks and the short-header
// helpers, for the plain and the SSE2 members alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mpeg4dec/engine/dsp/dequant.h"
#include "mpeg4dec/engine/dsp/kernel_types.h"
#include "mpeg4dec/engine/tests/kernels/kernel_blocks.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

// Selects which of four inverse quantisers a table case runs, H.263 or MPEG, inter or intra. The
// parameterised suite builds a sparse block of levels, runs the chosen kernel from each row of
// kMembers and compares all 64 coefficients with the expected block. The remaining tests call
// single helpers directly: two dequantisers that begin at a given index, the intra DC scaling and
// the rounded division. Unlike the table kernels, these helpers are expected to keep the low 16
// bits of a result and not to saturate it.
enum class Method { H263Inter, H263Intra, MpegInter, MpegIntra };

struct DequantCase {
  const char* name;
  Method method;
  // The weight fills the whole matrix, so a case cannot tell one matrix position from another. The
  // scaler reaches only the intra kernels; inter cases carry a value that is not used.
  int qp, weight, dcScaler;
  std::vector<std::pair<int, int16_t>> levels;    // index, level
  std::vector<std::pair<int, int16_t>> expected;  // index, coefficient; the rest 0
};

struct Members {
  const char* name;
  DequantInterFn h263Inter, mpegInter;
  DequantIntraFn h263Intra, mpegIntra;
};
const Members kMembers[] = {
    {"plain", DequantH263InterPlain, DequantMpegInterPlain, DequantH263IntraPlain, DequantMpegIntraPlain},
    {"sse2", DequantH263InterSse2, DequantMpegInterSse2, DequantH263IntraSse2, DequantMpegIntraSse2},
};

class DequantTest : public testing::TestWithParam<std::tuple<DequantCase, Members>> {};

TEST_P(DequantTest, ReconstructsAndSaturates) {
  const auto& [c, m] = GetParam();
  Block in, out, expected;
  for (auto [i, v] : c.levels) in.v[static_cast<size_t>(i)] = v;
  for (auto [i, v] : c.expected) expected.v[static_cast<size_t>(i)] = v;
  // A nonzero fill makes a kernel that skips zero coefficients fail, since the output must be
  // written in full.
  out.v.fill(0x5555);
  alignas(16) uint8_t matrix[64];
  for (uint8_t& w : matrix) w = static_cast<uint8_t>(c.weight);
  switch (c.method) {
    case Method::H263Inter: m.h263Inter(out.data(), in.data(), c.qp, matrix); break;
    case Method::MpegInter: m.mpegInter(out.data(), in.data(), c.qp, matrix); break;
    case Method::H263Intra: m.h263Intra(out.data(), in.data(), c.qp, c.dcScaler, matrix); break;
    case Method::MpegIntra: m.mpegIntra(out.data(), in.data(), c.qp, c.dcScaler, matrix); break;
  }
  EXPECT_EQ(out, expected) << "got" << Describe(out);
}

using L = std::vector<std::pair<int, int16_t>>;
// H.263 cases follow 2 * qp * level plus an offset, with the sign applied last: qp 3 and level -2
// give -(12 + 3) = -15, and qp 2 has offset 1, so level 1 gives 5. MPEG inter follows (2 * level +
// 1) * weight * qp / 16 on the magnitude: level -2, weight 7, qp 3 give 105 / 16, cut to 6, hence
// -6. That sum is even, so coefficient 63 becomes 1. The parity is taken after saturation: 2047 -
// 2048 = -1 is odd and changes nothing. MPEG intra drops the + 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, DequantTest,
    testing::Combine(
        testing::Values(
            DequantCase{"H263InterAllZero", Method::H263Inter, 7, 16, 8, {}, {}},
            DequantCase{"H263IntraAllZero", Method::H263Intra, 7, 16, 8, {}, {}},
            DequantCase{"EvenQpOffsetIsQpLessOne", Method::H263Inter, 2, 16, 8, L{{1, 1}, {2, -1}}, L{{1, 5}, {2, -5}}},
            DequantCase{"OddQpOffsetIsQp", Method::H263Inter, 3, 16, 8, L{{0, 1}, {63, -2}}, L{{0, 9}, {63, -15}}},
            DequantCase{"H263SaturatesPositiveAt2047", Method::H263Inter, 31, 16, 8, L{{5, 2047}}, L{{5, 2047}}},
            DequantCase{"H263SaturatesNegativeAtMinus2048", Method::H263Inter, 31, 16, 8, L{{5, -2047}}, L{{5, -2048}}},
            DequantCase{"H263FullRangeLevelsSaturate", Method::H263Inter, 1, 16, 8, L{{0, 32767}, {1, -32768}},
                        L{{0, 2047}, {1, -2048}}},
            DequantCase{"H263IntraDcUsesTheScaler", Method::H263Intra, 4, 16, 13, L{{0, 10}, {1, 1}}, L{{0, 130}, {1, 11}}},
            DequantCase{"IntraDcSaturatesHigh", Method::H263Intra, 4, 16, 46, L{{0, 255}}, L{{0, 2047}}},
            DequantCase{"IntraDcSaturatesLow", Method::MpegIntra, 4, 16, 46, L{{0, -255}}, L{{0, -2048}}},
            // The sum 0 is even: mismatch control sets the last coefficient's LSB.
            DequantCase{"MpegInterAllZeroGetsLastCoefficientOne", Method::MpegInter, 5, 16, 8, {}, L{{63, 1}}},
            DequantCase{"MpegInterWeight16Qp1", Method::MpegInter, 1, 16, 8, L{{3, 1}, {4, -1}}, L{{3, 3}, {4, -3}, {63, 1}}},
            // An odd sum is left alone.
            DequantCase{"MpegInterOddSumUnchanged", Method::MpegInter, 1, 16, 8, L{{3, 1}}, L{{3, 3}}},
            // The tie-break flips the LSB of an existing last coefficient.
            DequantCase{"MpegInterFlipsLastCoefficient", Method::MpegInter, 1, 16, 8, L{{3, 1}, {63, 1}},
                        L{{3, 3}, {63, 2}}},
            DequantCase{"MpegInterTruncatesTheMagnitude", Method::MpegInter, 3, 7, 8, L{{1, -2}}, L{{1, -6}, {63, 1}}},
            DequantCase{"MpegInterSaturates", Method::MpegInter, 31, 255, 8, L{{1, 300}, {2, -300}},
                        L{{1, 2047}, {2, -2048}}},  // odd sum: no tie-break
            DequantCase{"MpegIntraSignAfterTheShift", Method::MpegIntra, 1, 8, 8, L{{1, -1}}, L{{1, -1}}},
            DequantCase{"MpegIntraHasNoMismatchControl", Method::MpegIntra, 2, 16, 8, L{{0, 2}, {9, 3}}, L{{0, 16}, {9, 12}}},
            DequantCase{"MpegIntraSaturates", Method::MpegIntra, 31, 255, 8, L{{1, 16384}, {2, -16384}, {3, 32767}},
                        L{{1, 2047}, {2, -2048}, {3, 2047}}}),
        testing::ValuesIn(kMembers)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

TEST(DequantFromIndex, ReconstructsFromTheStartIndexWithoutSaturation) {
  Block in, out;
  out.v.fill(77);
  // Index 0 holds a nonzero level below the start index, so processing it by mistake would
  // overwrite the 77.
  in.v[0] = 5, in.v[1] = 1, in.v[2] = -1, in.v[3] = 2047, in.v[4] = 0;
  DequantH263FromIndexPlain(in.data(), 1, 31, out.data());
  EXPECT_EQ(out.v[0], 77);  // below the start index: untouched
  EXPECT_EQ(out.v[1], 93);
  EXPECT_EQ(out.v[2], -93);
  // 62 * 2047 + 31 is 126945, which wraps to -4127 in 16 bits; a saturating version would fail
  // here.
  EXPECT_EQ(out.v[3], static_cast<int16_t>(62 * 2047 + 31));  // kept to 16 bits
  // A zero level stays zero and does not pick up the offset of 31.
  EXPECT_EQ(out.v[4], 0);
}

TEST(DequantFromIndex, StartIndex64LeavesTheDestinationUntouched) {
  Block in, out;
  in.v.fill(3);
  out.v.fill(77);
  // 64 is one past the last index, so there is nothing to process. Levels of 3 would give 35 and
  // 30 here, never 77, so any write by either helper is seen.
  DequantH263FromIndexPlain(in.data(), 64, 5, out.data());
  DequantDoubleQp(in.data(), 64, 5, out.data());
  for (int16_t v : out.v) EXPECT_EQ(v, 77);
}

TEST(DequantDoubleQp, ScalesByTwiceTheQuantiserWithoutOffset) {
  Block in, out;
  in.v[0] = 9, in.v[1] = -3, in.v[2] = 0;
  out.v[0] = 77;
  DequantDoubleQp(in.data(), 1, 6, out.data());
  EXPECT_EQ(out.v[0], 77);
  // 2 * 6 * -3 is -36; with the H.263 offset for qp 6 it would be -41.
  EXPECT_EQ(out.v[1], -36);
  EXPECT_EQ(out.v[2], 0);
}

TEST(ScaleIntraDc, MultipliesTheDcLevelKeptTo16Bits) {
  Block in, out;
  in.v[0] = 100;
  ScaleIntraDc(out.data(), in.data(), 8);
  EXPECT_EQ(out.v[0], 800);
  in.v[0] = 5000;
  ScaleIntraDc(out.data(), in.data(), 62);
  // 5000 * 62 = 310000 keeps its low 16 bits, -17680, whereas the intra kernels above clamp their
  // DC to 2047.
  EXPECT_EQ(out.v[0], static_cast<int16_t>(310000));
}

struct DivideCase {
  int a, b, expected;
};
class RoundedDivideTest : public testing::TestWithParam<DivideCase> {};
TEST_P(RoundedDivideTest, RoundsHalfAwayFromZero) {
  EXPECT_EQ(RoundedDivide(GetParam().a, GetParam().b), GetParam().expected);
}
// Half the divisor is added away from zero before the division truncates: -1031 by 16 becomes
// -1039 / 16 = -64, while -1032 becomes -1040 / 16 = -65. Dividing by 0 is defined to give 0. For
// 2147483647 by 2 the rounded dividend is 2147483648, so the sum needs more than 32 bits. Negative
// divisors are pinned to their own results, such as 7 by -2 giving -3.
INSTANTIATE_TEST_SUITE_P(Cases, RoundedDivideTest,
                         testing::Values(DivideCase{5, 2, 3}, DivideCase{-5, 2, -3}, DivideCase{7, 0, 0},
                                         DivideCase{4, 3, 1}, DivideCase{-4, 3, -1}, DivideCase{1024, 16, 64},
                                         DivideCase{-1031, 16, -64}, DivideCase{-1032, 16, -65},
                                         // Dividends past 32 bits once rounded, and divisors below 1.
                                         DivideCase{2147483647, 2, 1073741824}, DivideCase{-2147483647, -1, 2147483646},
                                         DivideCase{7, -2, -3}),
                         [](const auto& info) {
                           // A minus sign is not allowed in a test name, so -5 by 2 is spelled
                           // Minus5By2.
                           auto n = [](int v) { return v < 0 ? "Minus" + std::to_string(-v) : std::to_string(v); };
                           return n(info.param.a) + "By" + n(info.param.b);
                         });

}  // namespace
}  // namespace mpeg4dec_test
