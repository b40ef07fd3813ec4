/*
 * Compares the plane drivers of VQM and NQI with slow references pooled here from single blocks
 * and single windows. Test pictures are pseudo-random planar buffers in one allocation, luma first
 * and then the two chroma planes, so a chroma plane is reached by adding plane sizes to the luma
 * pointer. The references walk origins row by row, apply a region test written out by hand and
 * average or pool what they visited. Regions and planes without a block or window check the
 * fallback values, 0 for VQM and 1 for NQI.
 */
#include <gtest/gtest.h>

#include <random>

#include "metrics/kernels/nqi_window.h"
#include "metrics/kernels/quality_planes.h"
#include "metrics/kernels/vqm_block.h"
#include "tests/support/test_seed.h"

namespace {

struct Picture {
  PlaneLayout layout;
  std::vector<uint8_t> bytes;
};

// A ramp in steps of 7 that wraps at 200, plus noise of 0 to 39; the offset brightens the picture
// before the clamp to a byte. With offset 0 the largest possible value is 199 + 39 = 238.
Picture Make420(int w, int h, uint64_t seed, int offset = 0) {
  Picture p;
  // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
  // void.
  EXPECT_TRUE(p.layout.Set(PlaneLayout::kYv12, w, h));
  std::mt19937_64 rng(seed);
  // Exact for even sizes: 64×48 takes 3072 luma bytes and 2·768 chroma bytes, 4608 in all.
  p.bytes.resize(static_cast<size_t>(w * h * 3 / 2));
  for (size_t i = 0; i < p.bytes.size(); ++i)
    p.bytes[i] = static_cast<uint8_t>(std::clamp<int>(static_cast<int>((i * 7) % 200) + static_cast<int>(rng() % 40) + offset, 0, 255));
  return p;
}

TEST(VqmPlane, IdenticalPlanesGiveZero) {
  const Picture p = Make420(64, 48, test_support::Seed());
  // Exact equality holds because equal inputs take the same arithmetic, so each difference is
  // exactly zero.
  EXPECT_EQ(VqmPlane(p.bytes.data(), p.bytes.data(), 64, 48), 0.0);
  EXPECT_EQ(VqmPlaneInRegion({}, p.bytes.data(), p.bytes.data(), 64, 48), 0.0);
}

// The raw player normalises by width·height, the plug-in by the measured
// coefficients: for a plane of whole blocks they agree.
TEST(VqmPlane, ViewerAndRegionDriversAgreeOnWholeBlockPlanes) {
  const Picture a = Make420(64, 48, test_support::Seed()), b = Make420(64, 48, test_support::Seed() + 1);
  // 64×48 holds 48 blocks of 64 coefficients, 3072 in all, which equals width times height, so
  // both divisors are the same.
  EXPECT_NEAR(VqmPlane(a.bytes.data(), b.bytes.data(), 64, 48),
              VqmPlaneInRegion({}, a.bytes.data(), b.bytes.data(), 64, 48), 1e-6);
}

// Pooled by hand from the blocks the region selects.
double PooledOver(const Picture& a, const Picture& b, int w, int h, auto selected) {
  VqmBlockStats stats;
  int blocks = 0;
  for (int y = 0; y + 8 <= h; y += 8)
    for (int x = 0; x + 8 <= w; x += 8)
      if (selected(x, y)) {
        VqmBlockStep(a.bytes.data() + y * w + x, b.bytes.data() + y * w + x, w, stats);
        ++blocks;
      }
  // Mean difference per coefficient times 1000 plus five times the largest, all times ten. Without
  // a block the result is 0 and nothing is divided.
  return blocks ? (stats.sum * 1000.0 / (64.0 * blocks) + stats.max * 5.0) * 10.0 : 0.0;
}

TEST(VqmPlane, InsideRegionMeasuresBlockOriginsWithinTheCornersInEitherOrder) {
  const Picture a = Make420(192, 128, test_support::Seed()), b = Make420(192, 128, test_support::Seed() + 1);
  // A block is selected by its origin alone. Between 64 and 127 the origins are 64, 72 … 120, so
  // the bound 120 here and the corner 127 in the call choose the same blocks.
  const double expected = PooledOver(a, b, 192, 128, [](int x, int y) { return x >= 64 && x <= 120 && y >= 32 && y <= 88; });
  EXPECT_DOUBLE_EQ(VqmPlaneInRegion({1, 64, 32, 127, 95}, a.bytes.data(), b.bytes.data(), 192, 128), expected);
  EXPECT_DOUBLE_EQ(VqmPlaneInRegion({1, 127, 95, 64, 32}, a.bytes.data(), b.bytes.data(), 192, 128), expected);
  const double outside = PooledOver(a, b, 192, 128, [](int x, int y) { return !(x >= 64 && x <= 127 && y >= 32 && y <= 95); });
  // Only the x corners are swapped here, so each axis has to be ordered by itself.
  EXPECT_DOUBLE_EQ(VqmPlaneInRegion({2, 127, 32, 64, 95}, a.bytes.data(), b.bytes.data(), 192, 128), outside);
}

TEST(VqmPlane, NoMeasuredBlockGivesZero) {
  const Picture a = Make420(64, 48, 1), b = Make420(64, 48, 2);
  // No multiple of 8 lies between 3 and 7, so no block origin falls inside.
  EXPECT_EQ(VqmPlaneInRegion({1, 3, 3, 7, 7}, a.bytes.data(), b.bytes.data(), 64, 48), 0.0);
  // A mode outside the known ones selects no block, even with a rectangle that covers the plane.
  EXPECT_EQ(VqmPlaneInRegion({7, 0, 0, 64, 48}, a.bytes.data(), b.bytes.data(), 64, 48), 0.0);
  // The plane is smaller than one block, so the loops never reach a block.
  EXPECT_EQ(VqmPlaneInRegion({}, a.bytes.data(), b.bytes.data(), 7, 5), 0.0);
  EXPECT_EQ(VqmPlane(a.bytes.data(), b.bytes.data(), 0, 48), 0.0);
}

// NQI reference: origins as the raw player walks them, the index from
// direct window sums, the mean over the windows visited.
double NqiReference(const uint8_t* a, const uint8_t* b, int stride, int x0, int y0, int nx, int ny, bool exclude = false,
                    int ex1 = 0, int ex2 = 0, int ey1 = 0, int ey2 = 0) {
  double sum = 0;
  int count = 0;
  for (int y = y0; y < y0 + ny; ++y)
    for (int x = x0; x < x0 + nx; ++x) {
      // The exclusion is half open, unlike the inclusive corners of the VQM region: with ex1 = 20
      // and ex2 = 40, origins 20 to 39 are skipped.
      if (exclude && x >= ex1 && x < ex2 && y >= ey1 && y < ey2) continue;
      sum += NqiWindowIndex(a + y * stride + x, b + y * stride + x, stride, 8, 8);
      ++count;
    }
  return count ? sum / count : 1.0;
}

TEST(NqiPlanes, WholeInsideAndOutsideModesAverageTheVisitedWindows) {
  const Picture a = Make420(64, 48, test_support::Seed()), b = Make420(64, 48, test_support::Seed() + 7, 5);
  const uint8_t *pa = a.bytes.data(), *pb = b.bytes.data();
  // The planes follow each other without gaps: 64·48 bytes of luma, then 32·24 bytes for each
  // chroma plane.
  const uint8_t *ua = pa + 64 * 48, *ub = pb + 64 * 48, *va = ua + 32 * 24, *vb = ub + 32 * 24;

  PlaneValues v = NqiPlanes({0, 0, 0, 64, 48}, pa, pb, a.layout);
  // Whole mode visits 64 − 8 = 56 by 48 − 8 = 40 origins, one fewer each way than the 57 by 41
  // positions where a window fits.
  EXPECT_NEAR(v.y, NqiReference(pa, pb, 64, 0, 0, 56, 40), 1e-6);
  EXPECT_NEAR(v.u, NqiReference(ua, ub, 32, 0, 0, 24, 16), 1e-6);
  EXPECT_NEAR(v.v, NqiReference(va, vb, 32, 0, 0, 24, 16), 1e-6);

  v = NqiPlanes({1, 50, 40, 10, 4}, pa, pb, a.layout);  // corners unordered
  // Ordered, the rectangle spans x 10 to 50 and y 4 to 40, which leaves 40 − 8 = 32 by 36 − 8 = 28
  // origins.
  EXPECT_NEAR(v.y, NqiReference(pa, pb, 64, 10, 4, 32, 28), 1e-6);
  // Chroma halves the corners before the window size is taken off: 5 to 25 gives 12 origins, 2 to
  // 20 gives 10.
  EXPECT_NEAR(v.u, NqiReference(ua, ub, 32, 5, 2, 12, 10), 1e-6);

  v = NqiPlanes({2, 40, 30, 20, 10}, pa, pb, a.layout);
  // Only origins inside the rectangle are dropped; a window that starts left of it and reaches
  // into it still counts.
  EXPECT_NEAR(v.y, NqiReference(pa, pb, 64, 0, 0, 56, 40, true, 20, 40, 10, 30), 1e-6);
  EXPECT_NEAR(v.v, NqiReference(va, vb, 32, 0, 0, 24, 16, true, 10, 20, 5, 15), 1e-6);
}

// An exclusion reaching beyond the origin range: the mean is over the
// windows visited, so it stays a mean of indexes.
TEST(NqiPlanes, ExclusionBeyondTheOriginsCountsOnlyVisitedWindows) {
  const Picture a = Make420(64, 48, 3), b = Make420(64, 48, 4, 9);
  const PlaneValues v = NqiPlanes({2, 40, 0, 64, 48}, a.bytes.data(), b.bytes.data(), a.layout);
  // The rectangle starts at x = 40 and runs past the last origin, 55, so columns 0 to 39 of all 40
  // rows remain. Subtracting its full area from the origin count would give 2240 − 1152 = 1088
  // instead of 1600 and inflate the mean.
  EXPECT_NEAR(v.y, NqiReference(a.bytes.data(), b.bytes.data(), 64, 0, 0, 40, 40), 1e-6);
  EXPECT_LE(v.y, 1.0f);
}

TEST(NqiPlanes, NoWindowPositionsGiveOne) {
  const Picture a = Make420(64, 48, 3), b = Make420(64, 48, 4, 9);
  // In turn: a rectangle 8 wide, which leaves 8 − 8 = 0 origins; an 8×8 one with swapped corners;
  // an empty one; and an unknown mode.
  for (const MetricRegion r : {MetricRegion{1, 0, 0, 8, 40}, MetricRegion{1, 10, 10, 2, 2}, MetricRegion{1, 5, 5, 5, 5},
                               MetricRegion{9, 0, 0, 64, 48}}) {
    const PlaneValues v = NqiPlanes(r, a.bytes.data(), b.bytes.data(), a.layout);
    EXPECT_EQ(v.y, 1.0f) << r.mode << " " << r.x1 << "," << r.y1 << " " << r.x2 << "," << r.y2;
    EXPECT_EQ(v.u, 1.0f);
  }
  // Luma has 8 − 8 = 0 origins here, and the 4×4 chroma planes are smaller than a window.
  Picture tiny = Make420(8, 8, 1);
  const PlaneValues v = NqiPlanes({}, tiny.bytes.data(), tiny.bytes.data(), tiny.layout);
  EXPECT_EQ(v.y, 1.0f);
  EXPECT_EQ(v.u, 1.0f);
}

TEST(NqiPlanes, CornersOutsideThePictureAreClamped) {
  const Picture a = Make420(64, 48, 3), b = Make420(64, 48, 4, 9);
  const PlaneValues inside = NqiPlanes({1, -100, -100, 1000, 1000}, a.bytes.data(), b.bytes.data(), a.layout);
  const PlaneValues whole = NqiPlanes({0, 0, 0, 64, 48}, a.bytes.data(), b.bytes.data(), a.layout);
  // Clamping gives 0 to 64 by 0 to 48, the same windows as whole mode, so the results match
  // exactly.
  EXPECT_EQ(inside.y, whole.y);
  EXPECT_EQ(inside.u, whole.u);
}

// 4:2:2 chroma planes are as high as the luma plane: the rectangle is
// divided by the layout's own divisors.
TEST(NqiPlanes, FourTwoTwoChromaUsesFullHeightRows) {
  Picture a, b;
  ASSERT_TRUE(a.layout.Set(PlaneLayout::kYv16, 64, 48));
  b.layout = a.layout;
  std::mt19937_64 rng(test_support::Seed());
  // Two bytes per pixel: 3072 of luma and two chroma planes of 32·48 = 1536.
  a.bytes.resize(64 * 48 * 2);
  b.bytes.resize(a.bytes.size());
  for (size_t i = 0; i < a.bytes.size(); ++i) a.bytes[i] = static_cast<uint8_t>(rng()), b.bytes[i] = static_cast<uint8_t>(rng());
  const PlaneValues v = NqiPlanes({1, 10, 6, 50, 40}, a.bytes.data(), b.bytes.data(), a.layout);
  const uint8_t *ua = a.bytes.data() + 64 * 48, *ub = b.bytes.data() + 64 * 48;
  // Only x is halved: 5 to 25 gives 12 origins, while y stays 6 to 40 and gives 34 − 8 = 26.
  EXPECT_NEAR(v.u, NqiReference(ua, ub, 32, 5, 6, 12, 26), 1e-6);
}

}  // namespace
