// Block add, average and clears: the clamps at both ends of the sample
// range, the rounding of the average, the quadrant layout of the 16x16
// forms, for the plain and the SSE2 members alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mpeg4dec/engine/dsp/block_add.h"
#include "mpeg4dec/engine/dsp/kernel_types.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

// Holds one implementation's kernels, so that a single test body can run both the plain and the
// SSE2 row of kMembers. The first suite fills its inputs with constants, writes into planes with a
// guard border, and checks the sample value and the extent of the write together. The second uses
// inputs that vary by position to prove the layout, and sentinel values to prove how far a clear
// reaches. A last test covers the strided 8x8 clear on its own.
struct Members {
  const char* name;
  AddResidualMacroblockFn add;
  AverageBlockFn average8, average16;
  AverageAddBlockFn averageAdd8, averageAdd16;
  ClearCoefficientBlockFn clear;
};
const Members kMembers[] = {
    {"Plain", AddResidualMacroblockPlain, AverageBlock8x8Plain, AverageBlock16x16Plain, AverageAddBlock8x8Plain,
     AverageAddBlock16x16Plain, ClearCoefficientBlockPlain},
    {"Sse2", AddResidualMacroblockSse2, AverageBlock8x8Sse2, AverageBlock16x16Sse2, AverageAddBlock8x8Sse2,
     AverageAddBlock16x16Sse2, ClearCoefficientBlockSse2},
};

// One row drives one of three kernels: a negative b selects the residual add, otherwise a zero
// residual selects the plain average and a nonzero one the average with residual. An average-add
// case with residual 0 would therefore silently test the other kernel.
struct SampleCase {
  const char* name;
  int a, b, residual, expected;  // b < 0: AddResidualMacroblock of a and residual
};

class BlockAddTest : public testing::TestWithParam<std::tuple<SampleCase, Members>> {};

TEST_P(BlockAddTest, GivesTheClampedSample) {
  const auto& [c, m] = GetParam();
  // 384 is a whole macroblock: 256 luma samples, then 64 for each chroma block, which is why the
  // add below passes offsets 256 and 320.
  alignas(16) uint8_t a[384], b[384];
  alignas(16) int16_t residual[384];
  std::fill(std::begin(a), std::end(a), static_cast<uint8_t>(c.a));
  std::fill(std::begin(b), std::end(b), static_cast<uint8_t>(c.b < 0 ? 0 : c.b));
  std::fill(std::begin(residual), std::end(residual), static_cast<int16_t>(c.residual));
  // The planes are larger than the blocks and start out as 7, so a stray write shows up. No
  // expected value may be 7, or an unwritten sample would pass.
  std::vector<uint8_t> y(24 * 20, 7), u(12 * 10, 7), v(12 * 10, 7);
  if (c.b < 0) {
    // The blocks start at row 1, column 1 of each plane, and the last two arguments are the luma
    // and chroma strides, 24 and 12.
    m.add(y.data() + 24 + 1, u.data() + 12 + 1, v.data() + 12 + 1, a, residual, a + 256, residual + 256, a + 320,
          residual + 320, 24, 12);
  } else if (c.residual == 0) {
    m.average16(y.data() + 24 + 1, 24, a, b, 16);
  } else {
    m.averageAdd16(y.data() + 24 + 1, 24, a, b, residual, 16);
  }
  // Every sample of the blocks has the value; the border stays untouched.
  for (int r = 0; r < 20; ++r)
    for (int col = 0; col < 24; ++col) {
      const bool inside = r >= 1 && r <= 16 && col >= 1 && col <= 16;
      ASSERT_EQ(y[static_cast<size_t>(r * 24 + col)], inside ? c.expected : 7) << "luma " << r << "," << col;
    }
  // Only the residual add is given chroma planes, so the averages have nothing to check here.
  if (c.b < 0)
    for (const auto* plane : {&u, &v})
      for (int r = 0; r < 10; ++r)
        for (int col = 0; col < 12; ++col) {
          const bool inside = r >= 1 && r <= 8 && col >= 1 && col <= 8;
          ASSERT_EQ((*plane)[static_cast<size_t>(r * 12 + col)], inside ? c.expected : 7) << "chroma " << r << "," << col;
        }
}

// The average is rounded up before the residual is added: 10 and 13 give (10 + 13 + 1) >> 1 = 12,
// plus 1 is 13, whereas a truncated average of 11 would end at 12. The extreme residual gives 255
// - 32768 = -32513, which must clamp to 0 and not wrap.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockAddTest,
    testing::Combine(testing::Values(SampleCase{"AddClampsBelowZero", 0, -1, -300, 0},
                                     SampleCase{"AddClampsAbove255", 255, -1, 300, 255},
                                     SampleCase{"AddExtremeResidual", 255, -1, -32768, 0},
                                     SampleCase{"AddPlain", 100, -1, -37, 63},
                                     SampleCase{"AverageRoundsUp", 0, 1, 0, 1},
                                     SampleCase{"AverageNearTop", 254, 255, 0, 255},
                                     SampleCase{"AverageOfMax", 255, 255, 0, 255},
                                     SampleCase{"AverageAddClampsAbove255", 250, 250, 10, 255},
                                     SampleCase{"AverageAddClampsBelowZero", 5, 5, -10, 0},
                                     SampleCase{"AverageAddRoundsFirst", 10, 13, 1, 13}),
                     testing::ValuesIn(kMembers)),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name; });

class BlockLayoutTest : public testing::TestWithParam<Members> {};

// Each 16x16 form is four 8x8 quadrants; the residual stride counts
// elements, the prediction stride bytes.
TEST_P(BlockLayoutTest, SixteenBySixteenFormsKeepEverySampleInItsPlace) {
  const Members& m = GetParam();
  alignas(16) uint8_t a[20 * 16], b[20 * 16];
  alignas(16) int16_t residual[20 * 16];
  // The residual repeats every 7 elements, which divides neither 8 nor the stride of 20, so a
  // block read 8 columns or one row off gets different values. The first sample has average 0 and
  // residual -3, so the lower clamp is exercised too.
  for (int i = 0; i < 20 * 16; ++i) {
    a[i] = static_cast<uint8_t>(i % 20 * 3 + i / 20);
    b[i] = static_cast<uint8_t>(i / 20 * 5);
    residual[i] = static_cast<int16_t>(i % 7 - 3);
  }
  std::vector<uint8_t> averaged(16 * 30), added(16 * 30);
  // The output stride of 30 differs from the input stride of 20, and both exceed 16, so mixing
  // them up or assuming packed rows fails.
  m.average16(averaged.data(), 30, a, b, 20);
  m.averageAdd16(added.data(), 30, a, b, residual, 20);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) {
      const int avg = (a[r * 20 + c] + b[r * 20 + c] + 1) >> 1;
      ASSERT_EQ(averaged[static_cast<size_t>(r * 30 + c)], avg) << r << "," << c;
      ASSERT_EQ(added[static_cast<size_t>(r * 30 + c)], std::clamp(avg + residual[r * 20 + c], 0, 255)) << r << "," << c;
    }
}

TEST_P(BlockLayoutTest, ClearCoefficientBlockZeroesExactlyTheGivenBytes) {
  for (size_t bytes : {16, 64, 128, 256}) {
    // The largest clear is 256 bytes, or 128 elements; the other 8 are room for the check past the
    // end.
    alignas(16) int16_t block[136];
    std::fill(std::begin(block), std::end(block), int16_t{-1});
    GetParam().clear(block, bytes);
    const size_t cleared = bytes / sizeof(int16_t);
    for (size_t i = 0; i < cleared; ++i) ASSERT_EQ(block[i], 0) << bytes << " " << i;
    // The next 8 elements are 16 bytes, the width of one SSE2 register, so one store too many is
    // caught.
    for (size_t i = cleared; i < cleared + 8; ++i) ASSERT_EQ(block[i], -1) << bytes << " " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Members, BlockLayoutTest, testing::ValuesIn(kMembers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClearBlock8x8, ZeroesEightRowsOfEightAtTheStride) {
  std::vector<int16_t> residual(16 * 16, 9);
  // The target is the bottom right quadrant of a 16x16 block, with the stride counted in elements;
  // the other three quadrants must keep their 9.
  ClearBlock8x8(residual.data() + 8 * 16 + 8, 16);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) ASSERT_EQ(residual[static_cast<size_t>(r * 16 + c)], r >= 8 && c >= 8 ? 0 : 9);
}

}  // namespace
}  // namespace mpeg4dec_test
