/*
 * Checks the delta, mse and msad metrics through MetricHost, first against the reference functions
 * over the shared pair cases, then against values worked out by hand. The hand-made pictures are
 * mostly flat with a few bytes changed, so the expected sums can be counted directly. Each metric
 * gets a fresh host, so no earlier metric can touch its averages. Tests of the averages compute
 * several pairs on one host and call Reset between runs.
 */
#include <gtest/gtest.h>

#include "metrics/tests/metric_host.h"
#include "metrics/tests/pair_cases.h"
#include "metrics/tests/reference.h"

namespace metric_test {
namespace {

struct DifferenceMetric {
  const char* name;
  // Gives one unscaled value per plane; the test applies the factor of 10⁶ before comparing.
  reference::Triple (*reference)(const MetricRegion&, const Picture&, const Picture&);
};

const DifferenceMetric kDifferenceMetrics[] = {
    {"delta", reference::Delta}, {"mse", reference::Mse}, {"msad", reference::Msad}};

class DifferenceAgainstReference : public testing::TestWithParam<PairCase> {};

// Sum over N², shown ×10⁶; the combined value is the mean of the three.
TEST_P(DifferenceAgainstReference, ValuesAreTheSumOverTheSquaredCountTimesAMillion) {
  const PairCase& c = GetParam();
  const PicturePair pair = MakeCasePair(c);
  for (const DifferenceMetric& m : kDifferenceMetrics) {
    const reference::Triple ref = m.reference(c.region, pair.a, pair.b);
    MetricHost host(m.name);
    ASSERT_TRUE(host.Loaded());
    const Values v = host.Compute(c.region, pair.a.bytes.data(), pair.b.bytes.data(), pair.a.layout);
    for (int p = 0; p < 3; ++p) {
      ExpectClose(v.cur[p], ref[p] * 1e6, std::string(m.name) + " plane " + std::to_string(p));
      // The first pair of a new host: the mean of one value must be exactly that value.
      EXPECT_EQ(v.avg[p], v.cur[p]) << m.name;
    }
    ExpectClose(v.curYuv, (ref[0] + ref[1] + ref[2]) * 1e6 / 3, std::string(m.name) + " combined");
  }
}

INSTANTIATE_TEST_SUITE_P(Pairs, DifferenceAgainstReference, testing::ValuesIn(AllPairCases()), PairCaseName);

Picture Offset(const Picture& p, int planes, int delta) {
  Picture q = p;
  // With planes == 1 the change stops where chroma begins; any other value shifts the whole
  // buffer. The sum wraps modulo 256, so the picture needs headroom: 100 ± 2 has it.
  const size_t end = planes == 1 ? static_cast<size_t>(p.layout.chromaOffset) : q.bytes.size();
  for (size_t i = 0; i < end; ++i) q.bytes[i] = static_cast<uint8_t>(q.bytes[i] + delta);
  return q;
}

// CIF with frameB 2 higher on the Y plane: 2·101376/101376² shown ≈ 19.73.
TEST(DifferenceMetrics, CifLumaTwoHigherReadsTheSquaredCountScale) {
  const Picture a = FlatPicture(PlaneLayout::kYv12, 352, 288, 100);
  const Picture higher = Offset(a, 1, 2), lower = Offset(a, 1, -2);
  const double n = 352.0 * 288;
  // Only delta keeps the sign of the change; for mse and msad the brighter and the darker picture
  // must read the same.
  const struct {
    const char* metric;
    double up, down;
  } rows[] = {{"delta", 2 * n / (n * n), -2 * n / (n * n)},
              {"mse", 4 * n / (n * n), 4 * n / (n * n)},
              {"msad", 2 * n / (n * n), 2 * n / (n * n)}};
  for (const auto& row : rows) {
    MetricHost host(row.metric);
    Values v = host.Compute({0, 0, 0, 352, 288}, a.bytes.data(), higher.bytes.data(), a.layout);
    EXPECT_NEAR(v.cur[0], row.up * 1e6, 1e-3) << row.metric;
    EXPECT_EQ(v.cur[1], 0.0f);
    EXPECT_EQ(v.cur[2], 0.0f);
    v = host.Compute({0, 0, 0, 352, 288}, a.bytes.data(), lower.bytes.data(), a.layout);
    EXPECT_NEAR(v.cur[0], row.down * 1e6, 1e-3) << row.metric;
  }
  MetricHost delta("delta");
  // A value-initialised region must read the whole picture too, as the explicit 352×288 rectangle
  // does.
  EXPECT_NEAR(delta.Compute({}, a.bytes.data(), higher.bytes.data(), a.layout).cur[0], 19.73, 0.005);
  MetricHost mse("mse");
  EXPECT_NEAR(mse.Compute({}, a.bytes.data(), higher.bytes.data(), a.layout).cur[0], 39.46, 0.005);
}

// A 100×10 luma plane has N² = 10⁶, so a Y sum of k shows as k: pairs with
// sums 10, 20 and 30 (n = 0, 1, 2) average 10, 15 and 20.
TEST(DifferenceMetrics, AveragesAreTheMeanSinceTheLastReset) {
  const Picture a = FlatPicture(PlaneLayout::kYv12, 100, 10, 100);
  for (const char* metric : {"delta", "msad", "mse"}) {
    MetricHost host(metric);
    const float expected[] = {10, 15, 20};
    for (int i = 0; i < 3; ++i) {
      Picture b = a;
      // Each changed byte differs by 1, so its signed, absolute and squared differences agree and
      // one table of expected values serves all three metrics.
      for (int s = 0; s < 10 * (i + 1); ++s) b.bytes[static_cast<size_t>(s)] = 101;
      const Values v = host.Compute({}, a.bytes.data(), b.bytes.data(), a.layout);
      EXPECT_FLOAT_EQ(v.cur[0], 10.0f * (i + 1)) << metric;
      EXPECT_FLOAT_EQ(v.avg[0], expected[i]) << metric << " pair " << i;
    }
    host.Reset();
    // Reset replaces the running mean of 20 with the last pair's own value, 30.
    EXPECT_EQ(host.Read().avg[0], 30.0f) << metric;
  }
}

// A run after a large value (one pixel 0 against 255) whose first pair
// differs by one step in one CIF pixel: its average is that pair's value,
// not what subtracting the large one again leaves of it.
TEST(DifferenceMetrics, ARunsFirstAverageIsItsFirstPairWhateverWasMeasuredBefore) {
  const Picture black = FlatPicture(PlaneLayout::kYv12, 352, 288, 0);
  Picture white = black;
  white.bytes[0] = 255;
  Picture stepped = black;
  stepped.bytes[0] = 1;
  for (const char* metric : {"delta", "mse", "msad"}) {
    MetricHost host(metric);
    // A one-pixel region has N² = 1, so this reads 255·10⁶, or 65025·10⁶ for mse. The next pair
    // reads only 10⁶/101376², about 0.0001, which would be lost in any remainder of the large
    // value.
    const Values large = host.Compute({1, 0, 0, 1, 1}, black.bytes.data(), white.bytes.data(), black.layout);
    ASSERT_GT(large.avg[0], 1e8f) << metric;
    host.Reset();
    const Values first = host.Compute({}, black.bytes.data(), stepped.bytes.data(), black.layout);
    ASSERT_GT(first.cur[0], 0.0f) << metric;
    EXPECT_EQ(first.avg[0], first.cur[0]) << metric;
    EXPECT_EQ(first.avgYuv, first.curYuv) << metric;
  }
}

TEST(DifferenceMetrics, EmptyRegionsReadZero) {
  const PicturePair pair = MakePair(Pattern::kRandom, PlaneLayout::kYv12, 64, 48, 9);
  // Three ways to leave no pixel: a rectangle of zero width, one wholly beyond the 64×48 picture,
  // and in mode 2 one that covers the whole picture.
  for (const char* metric : {"delta", "mse", "msad"})
    for (const MetricRegion r : {MetricRegion{1, 10, 10, 10, 40}, MetricRegion{1, 70, 60, 900, 900},
                                 MetricRegion{2, -10, -10, 100, 100}}) {
      MetricHost host(metric);
      const Values v = host.Compute(r, pair.a.bytes.data(), pair.b.bytes.data(), pair.a.layout);
      for (int k = 0; k < 3; ++k) EXPECT_EQ(v.cur[k], 0.0f) << metric;
      EXPECT_EQ(v.curYuv, 0.0f) << metric;
    }
}

}  // namespace
}  // namespace metric_test
