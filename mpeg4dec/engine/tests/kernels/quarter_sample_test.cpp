// Quarter-sample prediction: the 8-tap filter's values on ramps, the
// averaging of quarter positions under both rounding controls, the
// mirroring at the block's edge (nothing beyond the (N + 1)^2 samples at the
// integer position is read), the position clamp, for the plain and the
// SIMD members alike.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mpeg4dec/engine/dsp/quarter_sample.h"
#include "mpeg4dec/engine/tests/kernels/sample_plane.h"
#include "platform/cpu/cpu.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;


struct Members {
  const char* name;
  PredictQuarterPelFn predict;
};
// The SSSE3 and AVX2 members only where this machine has them.
std::vector<Members> MembersOfThisMachine() {
  std::vector<Members> members = {{"Plain", PredictQuarterPelPlain}, {"Sse2", PredictQuarterPelSse2}};
  if (cpu::DetectedFlags() & cpu::kSSSE3) members.push_back({"Ssse3", PredictQuarterPelSsse3});
  if ((cpu::DetectedFlags() & (cpu::kSSSE3 | cpu::kAVX2)) == (cpu::kSSSE3 | cpu::kAVX2))
    members.push_back({"Avx2", PredictQuarterPelAvx2});
  return members;
}
const std::vector<Members> kMembers = MembersOfThisMachine();

struct RampCase {
  const char* name;
  bool vertical;  // the ramp runs down the rows, else along them
  int step, size, fraction, rc, index, expected;
};

// A ramp of `step` per sample starting at the block: in the interior the
// filter gives the exact midpoint, at the block's last position the
// mirrored samples bend it.
class QuarterSampleRampTest : public testing::TestWithParam<std::tuple<RampCase, Members>> {};

TEST_P(QuarterSampleRampTest, FiltersTheRamp) {
  const auto& [c, m] = GetParam();
  const Plane plane([&](int x, int y) { return std::clamp((c.vertical ? y : x) * c.step, 0, 255); });
  std::vector<uint8_t> dst(256, 0);
  const int q = c.fraction;  // block at sample 0, fraction along the ramp
  m.predict(dst.data(), plane.Origin(), c.size, c.vertical ? 0 : q, c.vertical ? q : 0, c.rc, nullptr,
            Plane::kStride);
  const size_t at = static_cast<size_t>(c.vertical ? 16 * c.index : c.index);
  EXPECT_EQ(dst[at], c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuarterSampleRampTest,
    testing::Combine(
        testing::Values(
            // Samples 2x: half 2j + 1; quarter (2j + 1 + 2j + 1 - rc) >> 1 to the left sample,
            // (2j + 1 + 2j + 2 + 1 - rc) >> 1 to the right one.
            RampCase{"HalfIsTheMidpoint", false, 2, 16, 2, 0, 3, 7},
            RampCase{"HalfIsTheMidpointRc1", false, 2, 16, 2, 1, 3, 7},
            RampCase{"QuarterAveragesWithTheLeftSample", false, 2, 16, 1, 0, 3, 7},
            RampCase{"QuarterAveragesWithTheLeftSampleRc1", false, 2, 16, 1, 1, 3, 6},
            RampCase{"ThreeQuartersAverageWithTheRightSample", false, 2, 16, 3, 0, 3, 8},
            RampCase{"ThreeQuartersAverageWithTheRightSampleRc1", false, 2, 16, 3, 1, 3, 7},
            RampCase{"VerticalQuarter", true, 2, 8, 1, 1, 3, 6},
            // Samples 8x, 8x8 block, last half position: taps 32 40 48 56 64 | 64 56 48
            // (samples 9, 10, 11 mirrored to 8, 7, 6): 1936 -> (1936 + 16 - rc) >> 5.
            RampCase{"LastHalfMirrorsTheBlockEdge", false, 8, 8, 2, 0, 7, 61},
            RampCase{"LastHalfMirrorsTheBlockEdgeRc1", false, 8, 8, 2, 1, 7, 60},
            RampCase{"LastHalfMirrorsTheBlockEdgeVertical", true, 8, 8, 2, 0, 7, 61},
            // First half position: samples -1, -2, -3 mirrored to 0, 1, 2: 112 -> 4.
            RampCase{"FirstHalfMirrorsTheBlockEdge", false, 8, 8, 2, 0, 0, 4},
            RampCase{"FullSampleCopies", false, 8, 16, 0, 1, 5, 40}),
        testing::ValuesIn(kMembers)),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name; });

class QuarterSampleMembersTest : public testing::TestWithParam<Members> {};

// Whatever lies outside the (N + 1)^2 samples at the integer position never
// changes the prediction.
TEST_P(QuarterSampleMembersTest, ReadsNothingBeyondTheBlockAndOneSample) {
  std::mt19937 rng(5);
  for (int size : {8, 16})
    for (int fraction = 0; fraction < 16; ++fraction)
      for (int rc : {0, 1}) {
        const int ix = 5, iy = 3;
        Plane plane([&](int, int) { return rng() & 255; });
        const int qx = 4 * ix + (fraction & 3), qy = 4 * iy + (fraction >> 2);
        std::vector<uint8_t> before(256, 0), after(256, 0);
        GetParam().predict(before.data(), plane.Origin(), size, qx, qy, rc, nullptr, Plane::kStride);
        for (int y = -Plane::kMargin; y < Plane::kSize + Plane::kMargin; ++y)
          for (int x = -Plane::kMargin; x < Plane::kSize + Plane::kMargin; ++x)
            if (x < ix || x > ix + size || y < iy || y > iy + size) plane.At(x, y) = static_cast<uint8_t>(rng());
        GetParam().predict(after.data(), plane.Origin(), size, qx, qy, rc, nullptr, Plane::kStride);
        ASSERT_EQ(after, before) << "size " << size << " fraction " << (fraction & 3) << "," << (fraction >> 2)
                                 << " rc " << rc;
      }
}

// A flat area stays flat at every fraction: the taps add up to 32.
TEST_P(QuarterSampleMembersTest, FlatAreaStaysFlat) {
  const Plane plane([](int, int) { return 255; });
  for (int fraction = 0; fraction < 16; ++fraction) {
    std::vector<uint8_t> dst(256, 0);
    GetParam().predict(dst.data(), plane.Origin(), 16, 4 + (fraction & 3), 4 + (fraction >> 2), 1, nullptr,
                       Plane::kStride);
    for (uint8_t v : dst) ASSERT_EQ(v, 255) << fraction;
  }
}

// Only the size x size block of the destination is written.
TEST_P(QuarterSampleMembersTest, WritesOnlyTheBlock) {
  const Plane plane([](int x, int y) { return x * 3 + y; });
  std::vector<uint8_t> dst(16 * 10, 0xA5);
  GetParam().predict(dst.data(), plane.Origin(), 8, 7, 6, 0, nullptr, Plane::kStride);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 16; ++x)
      if (x >= 8 || y >= 8) {
        ASSERT_EQ(dst[static_cast<size_t>(16 * y + x)], 0xA5) << x << "," << y;
      }
}

INSTANTIATE_TEST_SUITE_P(Members, QuarterSampleMembersTest, testing::ValuesIn(kMembers),
                         [](const auto& info) { return std::string(info.param.name); });

struct TilesMembers {
  const char* name;
  QuarterPelTilesFn interpolate;
};
std::vector<TilesMembers> TilesMembersOfThisMachine() {
  std::vector<TilesMembers> members = {{"Plain", InterpolateQuarterPelTilesPlain},
                                       {"Sse2", InterpolateQuarterPelTilesSse2}};
  if (cpu::DetectedFlags() & cpu::kSSSE3) members.push_back({"Ssse3", InterpolateQuarterPelTilesSsse3});
  if ((cpu::DetectedFlags() & (cpu::kSSSE3 | cpu::kAVX2)) == (cpu::kSSSE3 | cpu::kAVX2))
    members.push_back({"Avx2", InterpolateQuarterPelTilesAvx2});
  return members;
}

class QuarterSampleTilesTest : public testing::TestWithParam<TilesMembers> {};

// Each 8x8 tile is the plain member's 8x8 block at its position, mirrored at
// its own edges, on random and on black-and-white pictures; nothing below
// the tiles is written.
TEST_P(QuarterSampleTilesTest, EachTileIsThePlainEightByEightBlock) {
  std::mt19937 rng(11);
  for (int picture = 0; picture < 4; ++picture) {
    const Plane plane([&](int, int) { return picture % 2 ? (rng() & 1) * 255 : rng() & 255; });
    for (int height : {8, 16})
      for (int fraction = 0; fraction < 16; ++fraction)
        for (int rc : {0, 1}) {
          const int fx = fraction & 3, fy = fraction >> 2, ix = 3 + picture, iy = 2 + picture;
          std::vector<uint8_t> expected(16 * 17, 0xA5), actual(16 * 17, 0xA5);
          for (int y = 0; y < height; y += 8)
            for (int x = 0; x < 16; x += 8)
              PredictQuarterPelPlain(expected.data() + 16 * y + x, plane.Origin(), 8, 4 * (ix + x) + fx,
                                     4 * (iy + y) + fy, rc, nullptr, Plane::kStride);
          GetParam().interpolate(actual.data(), plane.Origin() + iy * Plane::kStride + ix, Plane::kStride, height, fx,
                                 fy, rc);
          ASSERT_EQ(actual, expected) << "picture " << picture << " height " << height << " fraction " << fx << ","
                                      << fy << " rc " << rc;
        }
  }
}

INSTANTIATE_TEST_SUITE_P(Members, QuarterSampleTilesTest, testing::ValuesIn(TilesMembersOfThisMachine()),
                         [](const auto& info) { return std::string(info.param.name); });

struct ClampCase {
  const char* name;
  int qx, qy, size, x, y;
};
class ClampBlockPositionQuarterPelTest : public testing::TestWithParam<ClampCase> {};

// Bounds (-32, -32, 208, 176): a block may lie up to its size beyond the
// left and top edges and up to the picture's right and bottom edges.
TEST_P(ClampBlockPositionQuarterPelTest, ClampsIntoTheBounds) {
  const ClampCase& c = GetParam();
  const ReferenceBounds bounds{-32, -32, 208, 176};
  int qx = c.qx, qy = c.qy;
  ClampBlockPositionQuarterPel(&qx, &qy, &bounds, c.size);
  EXPECT_EQ(qx, c.x);
  EXPECT_EQ(qy, c.y);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClampBlockPositionQuarterPelTest,
                         testing::Values(ClampCase{"FarLeftAndTop16", -1000, -1000, 16, -64, -64},
                                         ClampCase{"FarLeftAndTop8", -1000, -1000, 8, -32, -32},
                                         ClampCase{"FarRightAndBottom", 5000, 5000, 16, 704, 576},
                                         ClampCase{"InsideIsKept", -63, 575, 16, -63, 575}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClampBlockPositionQuarterPel, NullBoundsLeaveThePosition) {
  int qx = -5000, qy = 5000;
  ClampBlockPositionQuarterPel(&qx, &qy, nullptr, 16);
  EXPECT_EQ(qx, -5000);
  EXPECT_EQ(qy, 5000);
}

}  // namespace
}  // namespace mpeg4dec_test
