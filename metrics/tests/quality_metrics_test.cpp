// The VQM and universal-quality-index plug-ins.

#include <gtest/gtest.h>

#include <cmath>

#include "metrics/tests/metric_host.h"
#include "metrics/tests/pair_cases.h"
#include "metrics/tests/reference.h"

namespace metric_test {
namespace {

// Runs the same picture pairs and regions through both block metrics, with one test for each
// plug-in.
class BlockMetricsAgainstReference : public testing::TestWithParam<PairCase> {};

TEST_P(BlockMetricsAgainstReference, UqiIsTheMeanWindowIndex) {
  const PairCase& c = GetParam();
  const PicturePair pair = MakeCasePair(c);
  const reference::Triple ref = reference::Nqi(c.region, pair.a, pair.b);
  MetricHost host("uqi");
  ASSERT_TRUE(host.Loaded());
  const Values v = host.Compute(c.region, pair.a.bytes.data(), pair.b.bytes.data(), pair.a.layout);
  for (int p = 0; p < 3; ++p) ExpectClose(v.cur[p], ref[p], "plane " + std::to_string(p));
  // The three planes count equally here, unlike the pooled PSNR, where a plane weighs by its pixel
  // count.
  ExpectClose(v.curYuv, (ref[0] + ref[1] + ref[2]) / 3, "combined");
}

TEST_P(BlockMetricsAgainstReference, VqmPoolsTheSelectedBlocks) {
  const PairCase& c = GetParam();
  const PicturePair pair = MakeCasePair(c);
  // The reference uses the block loader, transform and weight matrix from metrics/kernels, so this
  // test checks block selection, weighting and pooling rather than the transform itself.
  const reference::Triple ref = reference::Vqm(c.region, pair.a, pair.b);
  MetricHost host("vqm");
  ASSERT_TRUE(host.Loaded());
  const Values v = host.Compute(c.region, pair.a.bytes.data(), pair.b.bytes.data(), pair.a.layout);
  // The plug-in sums in single precision, the reference in double; 1e-4 relative.
  for (int p = 0; p < 3; ++p) EXPECT_NEAR(v.cur[p], ref[p], std::max(1e-4, ref[p] * 1e-4)) << "plane " << p;
}

INSTANTIATE_TEST_SUITE_P(Pairs, BlockMetricsAgainstReference, testing::ValuesIn(AllPairCases()), PairCaseName);

TEST(BlockMetrics, IdenticalPicturesGiveVqmZeroAndIndexOne) {
  const Picture p = MakePair(Pattern::kRandom, PlaneLayout::kYv12, 352, 288, 3).a;
  MetricHost vqm("vqm"), uqi("uqi");
  // Equal inputs give equal coefficients, so the VQM differences are exactly 0. The index is a
  // quotient of computed variances and may be off by rounding, which is why it gets a tolerance.
  const Values v = vqm.Compute({0, 0, 0, 352, 288}, p.bytes.data(), p.bytes.data(), p.layout);
  const Values u = uqi.Compute({0, 0, 0, 352, 288}, p.bytes.data(), p.bytes.data(), p.layout);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(v.cur[k], 0.0f);
    EXPECT_NEAR(u.cur[k], 1.0f, 1e-6);
  }
  EXPECT_EQ(v.curYuv, 0.0f);
  EXPECT_NEAR(u.curYuv, 1.0f, 1e-6);
}

// The chroma planes take the corners divided to chroma units: (64, 32) and
// (127, 95) become (32, 16) and (63, 47).
TEST(BlockMetrics, VqmChromaRegionIsTheLumaRegionInChromaUnits) {
  const PicturePair pair = MakePair(Pattern::kRandom, PlaneLayout::kYv12, 352, 288, 11);
  MetricHost host("vqm");
  // Both corners are inclusive for block origins. In luma, x = 64, 72, ..., 120 and y = 32, 40,
  // ..., 88 give 8 × 8 blocks; in chroma, x = 32 to 56 and y = 16 to 40 give 4 × 4.
  const Values v = host.Compute({1, 64, 32, 127, 95}, pair.a.bytes.data(), pair.b.bytes.data(), pair.a.layout);
  const reference::Triple ref = reference::Vqm({1, 64, 32, 127, 95}, pair.a, pair.b);
  // The tolerance is purely relative, so it relies on the reference being above 0 for this random
  // pair.
  for (int p = 0; p < 3; ++p) EXPECT_NEAR(v.cur[p], ref[p], ref[p] * 1e-4);
}

TEST(BlockMetrics, AveragesFollowTheHostsPairCounter) {
  const PicturePair p1 = MakePair(Pattern::kRandom, PlaneLayout::kYv12, 64, 48, 1);
  // A different pattern from the first pair, so that an average that ignored one of them would
  // show.
  const PicturePair p2 = MakePair(Pattern::kRamp, PlaneLayout::kYv12, 64, 48, 2);
  for (const char* metric : {"vqm", "uqi"}) {
    MetricHost host(metric);
    const Values first = host.Compute({}, p1.a.bytes.data(), p1.b.bytes.data(), p1.a.layout);
    const Values second = host.Compute({}, p2.a.bytes.data(), p2.b.bytes.data(), p2.a.layout);
    EXPECT_FLOAT_EQ(second.avg[0], (first.cur[0] + second.cur[0]) / 2) << metric;
    host.Reset();
    // After a reset the averages read as the current values of the last pair, before anything new
    // is computed.
    EXPECT_EQ(host.Read().avg[0], second.cur[0]) << metric;
  }
}

TEST(BlockMetrics, NothingToMeasureGivesDefinedValues) {
  // Six rows are fewer than the eight a block or window needs, and the chroma planes are smaller
  // still.
  const PicturePair small = MakePair(Pattern::kRandom, PlaneLayout::kYv12, 12, 6, 1);
  const PicturePair pair = MakePair(Pattern::kRandom, PlaneLayout::kYv12, 64, 48, 1);
  MetricHost vqm("vqm"), uqi("uqi");
  Values v = vqm.Compute({}, small.a.bytes.data(), small.b.bytes.data(), small.a.layout);
  Values u = uqi.Compute({}, small.a.bytes.data(), small.b.bytes.data(), small.a.layout);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(v.cur[k], 0.0f) << "no whole block";
    EXPECT_EQ(u.cur[k], 1.0f) << "no window";
  }
  // Block origins are multiples of 8 and none lies between x = 3 and x = 6, so VQM selects
  // nothing. For the index the rectangle is 3 pixels wide, narrower than a window.
  v = vqm.Compute({1, 3, 3, 6, 40}, pair.a.bytes.data(), pair.b.bytes.data(), pair.a.layout);
  u = uqi.Compute({1, 3, 3, 6, 40}, pair.a.bytes.data(), pair.b.bytes.data(), pair.a.layout);
  EXPECT_EQ(v.cur[0], 0.0f);
  EXPECT_EQ(u.cur[0], 1.0f);
  // An average over nothing measured must be a number too, not the result of 0/0.
  EXPECT_FALSE(std::isnan(v.avg[0]) || std::isnan(u.avg[0]));
}

}  // namespace
}  // namespace metric_test
