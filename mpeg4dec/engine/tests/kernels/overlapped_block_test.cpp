// The overlapped 8x8 block: five equal vectors reproduce the plain
// prediction (the weights of every sample add up to 8), each neighbour
// weighs with the standard matrix on its half of the block, the rounding
// control reaches the half-sample predictions, and source positions are
// clamped, for the plain and the SSE2 members alike.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "mpeg4dec/engine/dsp/half_sample.h"
#include "mpeg4dec/engine/dsp/overlapped_block.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

// Picture with a 48-sample margin on every side, so predictions may start outside 0..31: the
// stride is 32 + 2 * 48 = 128 and valid coordinates run from -48 to 79. The constructor calls
// value(x, y) once per sample in raster order, so a generator with a fixed seed fills the same
// picture on each run. Results are cut to 8 bits: -1 becomes 255.
struct Plane {
  static constexpr int kMargin = 48, kSize = 32, kStride = kSize + 2 * kMargin;
  std::vector<uint8_t> samples = std::vector<uint8_t>(kStride * kStride, 0);
  template <typename F>
  explicit Plane(F value) {
    for (int y = -kMargin; y < kSize + kMargin; ++y)
      for (int x = -kMargin; x < kSize + kMargin; ++x) At(x, y) = static_cast<uint8_t>(value(x, y));
  }
  // (0, 0) is index 48 * 128 + 48 = 6192, (-48, -48) is 0 and (79, 79) is the last one, 16383. The
  // index is not checked, so callers must stay within the margins.
  uint8_t& At(int x, int y) { return samples[static_cast<size_t>((y + kMargin) * kStride + x + kMargin)]; }
  const uint8_t* Origin() const { return samples.data() + kMargin * kStride + kMargin; }
};

struct Members {
  const char* name;
  // Indexed by the rounding control itself, so the Rounding0 kernel has to come first in each
  // entry.
  std::array<ObmcBlockFn, 2> byRounding;
};
const Members kMembers[] = {{"Plain", {ObmcBlock8x8Rounding0Plain, ObmcBlock8x8Rounding1Plain}},
                            {"Sse2", {ObmcBlock8x8Rounding0Sse2, ObmcBlock8x8Rounding1Sse2}}};

class OverlappedBlockTest : public testing::TestWithParam<Members> {};

// With one vector for all five predictions the block is that vector's
// half-sample prediction, at every half-sample case and rounding control.
TEST_P(OverlappedBlockTest, FiveEqualVectorsGiveThePlainPrediction) {
  std::mt19937 rng(9);
  const Plane plane([&](int, int) { return rng() & 255; });
  // Positions count half samples: 20 and 10 are full samples, 21 and 11 lie halfway, and -7 is the
  // half sample after column -4. Crossing the lists reaches all four half-sample cases, partly in
  // the margins.
  for (int rc : {0, 1})
    for (int px : {20, 21, -7})
      for (int py : {10, 11, 64}) {
        const ObmcSource s = LocateObmcSource(plane.Origin(), Plane::kStride, px, py, nullptr);
        const ObmcSource five[kObmcSources] = {s, s, s, s, s};
        // Rows are 16 bytes apart in both buffers, as PredictBlockPlain is given no destination
        // stride. Comparing them whole also shows a kernel that writes into columns 8 to 15.
        std::vector<uint8_t> actual(16 * 8, 0), expected(16 * 8, 0);
        GetParam().byRounding[static_cast<size_t>(rc)](actual.data(), 16, five, Plane::kStride);
        PredictBlockPlain(expected.data(), plane.Origin(), 8, px, py, rc, nullptr, Plane::kStride);
        ASSERT_EQ(actual, expected) << "rc " << rc << " position " << px << "," << py;
      }
}

struct NeighbourCase {
  const char* name;
  // Index into the five sources, the one slot the test replaces.
  int neighbour;
  // The output where only this neighbour's prediction is 80 and the others
  // are 0: (w * 80 + 4) >> 3, 10 for weight 1 and 20 for weight 2.
  std::array<uint8_t, 64> expected;
};

// 80 is 8 * 10, so each output is ten times the weight and the tables read as weights. Over the
// five cases each sample adds up to 8: top left is Above 2 + Left 2 + Current 4, row 2 column 2 is
// Above 1 + Left 1 + Current 6. Above lists only 32 values; aggregate initialisation makes its
// lower four rows 0.
const NeighbourCase kNeighbourCases[] = {
    {"Above", kObmcAbove, {20, 20, 20, 20, 20, 20, 20, 20,  //
                           10, 10, 20, 20, 20, 20, 10, 10,  //
                           10, 10, 10, 10, 10, 10, 10, 10,  //
                           10, 10, 10, 10, 10, 10, 10, 10}},
    {"Below", kObmcBelow, {0,  0,  0,  0,  0,  0,  0,  0,   //
                           0,  0,  0,  0,  0,  0,  0,  0,   //
                           0,  0,  0,  0,  0,  0,  0,  0,   //
                           0,  0,  0,  0,  0,  0,  0,  0,   //
                           10, 10, 10, 10, 10, 10, 10, 10,  //
                           10, 10, 10, 10, 10, 10, 10, 10,  //
                           10, 10, 20, 20, 20, 20, 10, 10,  //
                           20, 20, 20, 20, 20, 20, 20, 20}},
    {"Left", kObmcLeft, {20, 10, 10, 10, 0, 0, 0, 0,  //
                         20, 20, 10, 10, 0, 0, 0, 0,  //
                         20, 20, 10, 10, 0, 0, 0, 0,  //
                         20, 20, 10, 10, 0, 0, 0, 0,  //
                         20, 20, 10, 10, 0, 0, 0, 0,  //
                         20, 20, 10, 10, 0, 0, 0, 0,  //
                         20, 20, 10, 10, 0, 0, 0, 0,  //
                         20, 10, 10, 10, 0, 0, 0, 0}},
    {"Right", kObmcRight, {0, 0, 0, 0, 10, 10, 10, 20,  //
                           0, 0, 0, 0, 10, 10, 20, 20,  //
                           0, 0, 0, 0, 10, 10, 20, 20,  //
                           0, 0, 0, 0, 10, 10, 20, 20,  //
                           0, 0, 0, 0, 10, 10, 20, 20,  //
                           0, 0, 0, 0, 10, 10, 20, 20,  //
                           0, 0, 0, 0, 10, 10, 20, 20,  //
                           0, 0, 0, 0, 10, 10, 10, 20}},
    // The current prediction weighs 4 at the corners, 6 in the centre, 5 elsewhere.
    {"Current", kObmcCurrent, {40, 50, 50, 50, 50, 50, 50, 40,  //
                               50, 50, 50, 50, 50, 50, 50, 50,  //
                               50, 50, 60, 60, 60, 60, 50, 50,  //
                               50, 50, 60, 60, 60, 60, 50, 50,  //
                               50, 50, 60, 60, 60, 60, 50, 50,  //
                               50, 50, 60, 60, 60, 60, 50, 50,  //
                               50, 50, 50, 50, 50, 50, 50, 50,  //
                               40, 50, 50, 50, 50, 50, 50, 40}},
};

class OverlappedNeighbourTest : public testing::TestWithParam<std::tuple<NeighbourCase, Members>> {};

TEST_P(OverlappedNeighbourTest, WeighsTheNeighbourWithTheStandardMatrix) {
  const auto& [c, m] = GetParam();
  // Zeros at x < 16, 80 from x = 16 on.
  const Plane plane([](int x, int) { return x < 16 ? 0 : 80; });
  // Full sample (0, 0): columns 0 to 7 lie wholly in the zeros.
  const ObmcSource zero = LocateObmcSource(plane.Origin(), Plane::kStride, 0, 0, nullptr);
  ObmcSource sources[kObmcSources] = {zero, zero, zero, zero, zero};
  // px 40 is full column 20, so columns 20 to 27 are all 80. Since both positions are full
  // samples, no half-sample rounding takes place and one table serves both rounding controls.
  sources[c.neighbour] = LocateObmcSource(plane.Origin(), Plane::kStride, 40, 0, nullptr);
  for (ObmcBlockFn fn : m.byRounding) {
    std::array<uint8_t, 64> dst{};
    fn(dst.data(), 8, sources, Plane::kStride);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(dst[static_cast<size_t>(i)], c.expected[static_cast<size_t>(i)]) << i;
  }
}

// Joins both names, as in AbovePlain, because gtest needs a unique name for each combination.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverlappedNeighbourTest, testing::Combine(testing::ValuesIn(kNeighbourCases), testing::ValuesIn(kMembers)),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name; });

// Half-sample neighbours follow the rounding control: columns alternate
// 10, 13, so every horizontal half sample is 12 (rc 0) or 11 (rc 1).
TEST_P(OverlappedBlockTest, HalfSamplePredictionsFollowTheRoundingControl) {
  const Plane plane([](int x, int) { return x & 1 ? 13 : 10; });
  const ObmcSource half = LocateObmcSource(plane.Origin(), Plane::kStride, 1, 0, nullptr);
  // Blending five equal values must not round again: (12 * 8 + 4) >> 3 = 12 and (11 * 8 + 4) >> 3
  // = 11, so what differs between the kernels comes from the half-sample step.
  const ObmcSource five[kObmcSources] = {half, half, half, half, half};
  for (int rc : {0, 1}) {
    std::array<uint8_t, 64> dst{};
    GetParam().byRounding[static_cast<size_t>(rc)](dst.data(), 8, five, Plane::kStride);
    for (uint8_t v : dst) ASSERT_EQ(v, 12 - rc) << rc;
  }
}

TEST_P(OverlappedBlockTest, WritesOnlyTheEightByEightBlock) {
  // The block read starts at column 2, row 2, and holds 4 to 18, never the fill value 0xA5 (165),
  // so a stray write of a predicted sample is visible.
  const Plane plane([](int x, int y) { return x + y; });
  const ObmcSource s = LocateObmcSource(plane.Origin(), Plane::kStride, 4, 4, nullptr);
  const ObmcSource five[kObmcSources] = {s, s, s, s, s};
  // Sixteen columns by ten rows with the block at row 1, column 8. Row 0 and row 9 guard above and
  // below; a write past the right edge lands in the left half of the next row, which is checked
  // too.
  std::vector<uint8_t> dst(16 * 10, 0xA5);
  GetParam().byRounding[0](dst.data() + 16 + 8, 16, five, Plane::kStride);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool inside = y >= 1 && y <= 8 && x >= 8;
      if (!inside) {
        ASSERT_EQ(dst[static_cast<size_t>(16 * y + x)], 0xA5) << x << "," << y;
      }
    }
}

INSTANTIATE_TEST_SUITE_P(Members, OverlappedBlockTest, testing::ValuesIn(kMembers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LocateObmcSource, ClampsTheBlockIntoTheBounds) {
  const Plane plane([](int, int) { return 0; });
  const ReferenceBounds bounds{-32, -32, 64, 64};
  // The upper limit is 2 * (64 - 8) = 112, the last position where an 8x8 block still ends inside
  // the bounds.
  const ObmcSource far = LocateObmcSource(plane.Origin(), Plane::kStride, -1001, 2001, &bounds);
  // px into [-64, 112], py likewise: (-32, 56) at full sample.
  EXPECT_EQ(far.sample, plane.Origin() + 56 * Plane::kStride - 32);
  // -1001 and 2001 are odd, but the limits are even: the half flags must come from the clamped
  // position, or the block would read one sample past the bound at 64.
  EXPECT_EQ(far.hx, 0);
  EXPECT_EQ(far.hy, 0);
  const ObmcSource near = LocateObmcSource(plane.Origin(), Plane::kStride, -3, 5, &bounds);
  // Inside the bounds the position is kept and split by rounding down: -3 is column -2 plus a
  // half, 5 is row 2 plus a half. Rounding towards zero would give column -1 and put the half
  // sample on the wrong side.
  EXPECT_EQ(near.sample, plane.Origin() + 2 * Plane::kStride - 2);
  EXPECT_EQ(near.hx, 1);
  EXPECT_EQ(near.hy, 1);
}

}  // namespace
}  // namespace mpeg4dec_test
