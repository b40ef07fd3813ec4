/*
 * Runs the plug-ins loaded as psnr and apsnr on generated picture pairs and checks the current and
 * average decibels they report. The parameterised test compares them with the plain formulas in
 * reference.cpp, while the other tests use pictures whose result can be worked out by hand. A
 * MetricHost carries the running averages from one Compute to the next, so the order of Compute,
 * Reset and Read within a test is part of what is checked, and the two metrics get separate hosts.
 * They differ in how they average over pairs: psnr pools the squared error, apsnr takes the mean
 * of the decibels.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "metrics/tests/metric_host.h"
#include "metrics/tests/pair_cases.h"
#include "metrics/tests/reference.h"

namespace metric_test {
namespace {

class PsnrAgainstReference : public testing::TestWithParam<PairCase> {};

// Both PSNR plug-ins report the planes in buffer order, as every plug-in does.
TEST_P(PsnrAgainstReference, PerPlaneAndPooledValuesMatch) {
  const PairCase& c = GetParam();
  const PicturePair pair = MakeCasePair(c);
  const reference::Triple ref = reference::Psnr(c.region, pair.a, pair.b);
  for (const char* metric : {"psnr", "apsnr"}) {
    MetricHost host(metric);
    ASSERT_TRUE(host.Loaded());
    const Values v = host.Compute(c.region, pair.a.bytes.data(), pair.b.bytes.data(), pair.a.layout);
    ExpectClose(v.cur[0], ref[0], std::string(metric) + " Y");
    ExpectClose(v.cur[1], ref[1], std::string(metric) + " first chroma in U slot");
    ExpectClose(v.cur[2], ref[2], std::string(metric) + " second chroma in V slot");
    // With a single pair behind it the average has to equal the current value exactly, hence no
    // tolerance.
    for (int p = 0; p < 3; ++p) EXPECT_EQ(v.avg[p], v.cur[p]) << metric << " average after one pair";
  }
  // A new host makes this the first pair again. PsnrPooled adds squared errors and pixel counts
  // over the planes before taking the logarithm, so it is not the mean of the three plane values.
  MetricHost psnr("psnr");
  const Values v = psnr.Compute(c.region, pair.a.bytes.data(), pair.b.bytes.data(), pair.a.layout);
  ExpectClose(v.curYuv, reference::PsnrPooled(c.region, pair.a, pair.b), "pooled");
}

INSTANTIATE_TEST_SUITE_P(Pairs, PsnrAgainstReference, testing::ValuesIn(AllPairCases()), PairCaseName);

// A picture whose every plane differs by `delta` on every sample has PSNR
// 20·log10(255/delta).
Picture Offset(const Picture& p, int delta) {
  Picture q = p;
  // The cast wraps modulo 256, so the difference is delta on a sample only while the sum stays
  // within 255. The callers start from 100 and get 108 and 102.
  for (auto& v : q.bytes) v = static_cast<uint8_t>(v + delta);
  return q;
}

// An error of delta on every sample gives an MSE of delta², which turns 10·log10(255²/MSE) into
// this form: about 30.07 dB for 8 and 42.11 dB for 2. Delta must be positive.
double PsnrOfOffset(int delta) { return 20 * std::log10(255.0 / delta); }

TEST(PsnrPlugins, IdenticalPicturesRead100NowAndOnAverage) {
  const Picture p = MakePair(Pattern::kRandom, PlaneLayout::kYv12, 64, 48, 5).a;
  for (const char* metric : {"psnr", "apsnr"}) {
    MetricHost host(metric);
    Values v;
    for (int i = 0; i < 3; ++i) v = host.Compute({0, 0, 0, 64, 48}, p.bytes.data(), p.bytes.data(), p.layout);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(v.cur[k], 100.0f) << metric;
      EXPECT_EQ(v.avg[k], 100.0f) << metric;
    }
    EXPECT_EQ(v.curYuv, 100.0f) << metric;
    EXPECT_EQ(v.avgYuv, 100.0f) << metric;
  }
}

// Two pairs with every plane at 20·log10(255/8) and 20·log10(255/2) dB.
TEST(PsnrPlugins, AveragePsnrMeansTheDecibelsWhilePsnrPoolsTheError) {
  const Picture a = FlatPicture(PlaneLayout::kYv12, 64, 48, 100);
  const Picture b8 = Offset(a, 8), b2 = Offset(a, 2);
  MetricHost psnr("psnr"), apsnr("apsnr");
  psnr.Compute({}, a.bytes.data(), b8.bytes.data(), a.layout);
  apsnr.Compute({}, a.bytes.data(), b8.bytes.data(), a.layout);
  const Values p = psnr.Compute({}, a.bytes.data(), b2.bytes.data(), a.layout);
  const Values ap = apsnr.Compute({}, a.bytes.data(), b2.bytes.data(), a.layout);
  for (int k = 0; k < 3; ++k) {
    // The mean of the two decibel values, about (30.07 + 42.11) / 2 = 36.09.
    EXPECT_NEAR(ap.avg[k], (PsnrOfOffset(8) + PsnrOfOffset(2)) / 2, 1e-4);
    // The squared errors 64 and 4 have the mean 34, so pooling gives 10·log10(65025 / 34), about
    // 32.82 dB, well below the mean of the decibels.
    EXPECT_NEAR(p.avg[k], 10 * std::log10(65025.0 * 2 / (64 + 4)), 1e-4);
    EXPECT_NEAR(p.cur[k], PsnrOfOffset(2), 1e-4);
  }
  // All planes have the same MSE, so combining them gives the single-plane value again.
  EXPECT_NEAR(p.avgYuv, 10 * std::log10(65025.0 * 2 / (64 + 4)), 1e-4);
  EXPECT_NEAR(ap.avgYuv, (PsnrOfOffset(8) + PsnrOfOffset(2)) / 2, 1e-4);
}

TEST(PsnrPlugins, ResetRestartsTheAveragesFromTheCurrentPair) {
  const Picture a = FlatPicture(PlaneLayout::kYv12, 64, 48, 100);
  const Picture b8 = Offset(a, 8), b2 = Offset(a, 2);
  for (const char* metric : {"psnr", "apsnr"}) {
    MetricHost host(metric);
    host.Compute({}, a.bytes.data(), b8.bytes.data(), a.layout);
    host.Compute({}, a.bytes.data(), b2.bytes.data(), a.layout);
    host.Reset();
    Values v = host.Read();
    EXPECT_NEAR(v.avg[0], PsnrOfOffset(2), 1e-4) << metric << " averages equal the current values";
    // If the pair before the reset still counted, the average would be 36.09 instead of 30.07.
    v = host.Compute({}, a.bytes.data(), b8.bytes.data(), a.layout);
    EXPECT_NEAR(v.avg[0], PsnrOfOffset(8), 1e-4) << metric << " nothing from before the reset";
    v = host.Compute({}, a.bytes.data(), b8.bytes.data(), a.layout);
    EXPECT_NEAR(v.avg[0], PsnrOfOffset(8), 1e-4) << metric;
  }
}

// A single sample one off in a 1080p luma plane: about 113 dB, read as 100.
TEST(AveragePsnr, NearlyIdenticalPlanesCountAs100) {
  Picture a = FlatPicture(PlaneLayout::kYv12, 1920, 1080, 60);
  Picture b = a;
  // Index 500 lies in the first luma row, so the chroma planes stay identical and only the Y
  // values are checked.
  b.bytes[500] = 61;
  MetricHost host("apsnr");
  const Values v = host.Compute({}, a.bytes.data(), b.bytes.data(), a.layout);
  EXPECT_EQ(v.cur[0], 100.0f);
  EXPECT_EQ(v.avg[0], 100.0f);
}

// Black against white is as different as pictures get: PSNR 0, never "identical".
TEST(AveragePsnr, BlackAgainstWhiteKeepsItsZeroDecibels) {
  // The MSE is 255² = 65025, so the ratio inside the logarithm is 1 and the result is exactly 0.
  const Picture black = FlatPicture(PlaneLayout::kYv12, 64, 48, 0), white = FlatPicture(PlaneLayout::kYv12, 64, 48, 255);
  MetricHost host("apsnr");
  const Values v = host.Compute({}, black.bytes.data(), white.bytes.data(), black.layout);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(v.cur[k], 0.0f);
    EXPECT_EQ(v.avg[k], 0.0f);
  }
  EXPECT_EQ(v.curYuv, 0.0f);
  EXPECT_EQ(v.avgYuv, 0.0f) << "a combined average below 1 is shown as it is";
}

// Four ways to select no pixel: a rectangle of zero width, one beyond the right and bottom edges,
// one left of and above the picture (both empty once clamped), and a mode other than 0, 1 and 2.
// The error and the pixel count are then both 0, and 0/0 must not reach the logarithm.
TEST(PsnrPlugins, EmptyRegionReads100WithoutNaN) {
  const PicturePair pair = MakePair(Pattern::kRandom, PlaneLayout::kYv12, 64, 48, 9);
  for (const char* metric : {"psnr", "apsnr"})
    for (const MetricRegion r : {MetricRegion{1, 10, 10, 10, 40}, MetricRegion{1, 500, 500, 900, 900},
                                 MetricRegion{1, -50, -50, -1, -1}, MetricRegion{7, 0, 0, 64, 48}}) {
      MetricHost host(metric);
      const Values v = host.Compute(r, pair.a.bytes.data(), pair.b.bytes.data(), pair.a.layout);
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(v.cur[k], 100.0f) << metric;
        EXPECT_EQ(v.avg[k], 100.0f) << metric;
      }
      EXPECT_EQ(v.curYuv, 100.0f) << metric;
      EXPECT_EQ(v.avgYuv, 100.0f) << metric;
    }
}

}  // namespace
}  // namespace metric_test
