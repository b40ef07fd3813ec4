/*
 * Tests the building blocks of the two metrics against values worked out independently. The DCT is
 * held to a double-precision transform, the VQM masking, weighting and accumulating steps to small
 * hand-made blocks, and the NQI index to its textbook formula and to degenerate windows. The last
 * test ties the sliding sums of WindowSumRows to sums taken afresh for each window. Random inputs
 * come from the shared test seed, which the DCT test prints on failure so that a run can be
 * repeated.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "metrics/kernels/nqi_window.h"
#include "metrics/kernels/vqm_block.h"
#include "metrics/kernels/window_sums.h"
#include "tests/support/test_seed.h"

namespace {

// F(v, u) = ¼·C(v)·C(u)·ΣΣ f(y, x)·cos((2y+1)vπ/16)·cos((2x+1)uπ/16).
void ExactDct(const int16_t in[64], double out[64]) {
  const double pi = std::numbers::pi;
  for (int v = 0; v < 8; ++v)
    for (int u = 0; u < 8; ++u) {
      double s = 0;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          s += in[8 * y + x] * std::cos((2 * y + 1) * v * pi / 16) * std::cos((2 * x + 1) * u * pi / 16);
      const double cv = v == 0 ? 1 / std::numbers::sqrt2 : 1.0, cu = u == 0 ? 1 / std::numbers::sqrt2 : 1.0;
      out[8 * v + u] = 0.25 * cv * cu * s;
    }
}

// The exact DC is ¼·½·64·100 = 800, eight times the sample value. The AC terms must come out as
// exactly 0, so the low bits the column pass forces to 1 have to vanish in the row pass.
TEST(VqmForwardDct, FlatBlockOf100HasDc800AndNoAc) {
  int16_t block[64];
  std::fill(block, block + 64, int16_t{100});
  VqmForwardDct8x8(block);
  EXPECT_EQ(block[0], 800);
  for (int i = 1; i < 64; ++i) EXPECT_EQ(block[i], 0) << "coefficient " << i;
}

// Random, extreme and structured blocks: every coefficient within ±1 of
// the exact value rounded.
TEST(VqmForwardDct, EveryCoefficientIsWithinOneOfTheExactTransform) {
  std::mt19937_64 rng(test_support::Seed());
  const int iterations = test_support::Iterations(10000);
  int worst = 0;
  for (int it = 0; it < iterations; ++it) {
    int16_t block[64];
    switch (it % 4) {
      case 0:  // noise
        for (auto& s : block) s = static_cast<int16_t>(rng() % 256);
        break;
      case 1:  // 0/255 checkerboard of random phase and size
        // it % 3 selects squares of 1, 2 or 4 samples and it / 4 flips the phase: iteration 1
        // gives 2×2 squares, iteration 5 gives 4×4 squares with the colours swapped.
        for (int i = 0; i < 64; ++i) block[i] = (((i / 8) >> (it % 3)) + ((i % 8) >> (it % 3)) + it / 4) % 2 ? 255 : 0;
        break;
      case 2:  // ramp
        // From iteration 6 on the ramp can wrap past 255, which puts a sharp edge into the block:
        // there sample 62 is 254 and sample 63 is 2.
        for (int i = 0; i < 64; ++i) block[i] = static_cast<int16_t>((i * 4 + it) % 256);
        break;
      default:  // a few values only
        for (auto& s : block) s = (rng() % 2) ? 255 : static_cast<int16_t>(rng() % 8);
    }
    double exact[64];
    // The exact transform has to run first, because VqmForwardDct8x8 overwrites the block.
    ExactDct(block, exact);
    VqmForwardDct8x8(block);
    for (int i = 0; i < 64; ++i) {
      const int err = std::abs(block[i] - static_cast<int>(std::lround(exact[i])));
      worst = std::max(worst, err);
      ASSERT_LE(err, 1) << "coefficient " << i << " iteration " << it << " seed " << test_support::Seed();
    }
  }
  RecordProperty("worst_error", worst);
}

TEST(VqmMaskBlock, ZeroDcUsesOneThousandthAsTheMaskingLevel) {
  int16_t coefficients[64] = {};
  coefficients[0] = 0;
  coefficients[1] = 10;
  coefficients[63] = -3;
  float out[64];
  VqmMaskBlock(out, coefficients);
  // With 0.001 in place of the DC, c ≈ 0.124, so 10 becomes about 1.24 and −3 about −0.37, while
  // the DC itself stays 0.
  const double c = std::pow(0.001f / 1024.0f, double{0.65f}) / 0.001f;
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  EXPECT_FLOAT_EQ(out[1], static_cast<float>(10 * c));
  EXPECT_FLOAT_EQ(out[63], static_cast<float>(-3 * c));
}

TEST(VqmMaskBlock, ScalesEveryCoefficientByThePowerOfItsDc) {
  int16_t coefficients[64];
  for (int i = 0; i < 64; ++i) coefficients[i] = static_cast<int16_t>(i * 7 - 100);
  coefficients[0] = 800;
  float out[64];
  VqmMaskBlock(out, coefficients);
  // The exponent is 0.65f written out as a double. For a DC of 800 the factor is about 0.00106,
  // which takes the DC to roughly 0.85.
  const double c = std::pow(800.0 / 1024.0, 0.6499999761581421) / 800.0;
  for (int i = 0; i < 64; ++i) EXPECT_NEAR(out[i], coefficients[i] * c, 1e-6 * std::abs(coefficients[i] * c));
}

TEST(VqmWeightBlock, DividesByTheWeightMatrix) {
  // On a block of ones each output is the reciprocal of its weight, so the checks read the weights
  // 8, 21, 31 and 83 directly.
  float block[64];
  std::fill(block, block + 64, 1.0f);
  VqmWeightBlock(block);
  EXPECT_FLOAT_EQ(block[0], 0.125f);
  EXPECT_FLOAT_EQ(block[11], 1.0f / 21.0f);
  EXPECT_FLOAT_EQ(block[21], 1.0f / 31.0f);
  EXPECT_FLOAT_EQ(block[63], 1.0f / 83.0f);
}

TEST(VqmAccumulateBlock, EqualBlocksLeaveTheStatisticsUnchanged) {
  float a[64];
  // The values reach 31.5, well above the stored maximum of 3, so adding values instead of
  // differences would show.
  for (int i = 0; i < 64; ++i) a[i] = static_cast<float>(i) * 0.5f;
  VqmBlockStats stats{12.5f, 3.0f};
  VqmAccumulateBlock(a, a, stats);
  EXPECT_EQ(stats.sum, 12.5f);
  EXPECT_EQ(stats.max, 3.0f);
}

TEST(VqmAccumulateBlock, AddsTheAbsoluteDifferencesAndKeepsTheLargest) {
  float a[64] = {}, b[64] = {};
  // The sum becomes 1 + 2 + 0.5 = 3.5 and the maximum max(1.5, 2, 0.5) = 2; the negative entry
  // shows that magnitudes are used.
  b[5] = -2.0f;
  b[9] = 0.5f;
  VqmBlockStats stats{1.0f, 1.5f};
  VqmAccumulateBlock(a, b, stats);
  EXPECT_FLOAT_EQ(stats.sum, 3.5f);
  EXPECT_FLOAT_EQ(stats.max, 2.0f);
}

struct Window {
  uint8_t a[8 * 8];
  uint8_t b[8 * 8];
};

Window Flat(uint8_t va, uint8_t vb) {
  Window w;
  std::fill(std::begin(w.a), std::end(w.a), va);
  std::fill(std::begin(w.b), std::end(w.b), vb);
  return w;
}

TEST(NqiWindowIndex, IdenticalTexturedWindowsGiveOne) {
  Window w;
  for (int i = 0; i < 64; ++i) w.a[i] = w.b[i] = static_cast<uint8_t>((i * 37) % 251);
  EXPECT_NEAR(NqiWindowIndex(w.a, w.b, 8, 8, 8), 1.0f, 1e-6);
}

// The variance term is 4096·(10² + 200²) − 640² − 12800² = 0, so the index takes its early return
// of 1 despite the different means.
TEST(NqiWindowIndex, TwoFlatWindowsOfDifferentMeansGiveOne) {
  const Window w = Flat(10, 200);
  EXPECT_EQ(NqiWindowIndex(w.a, w.b, 8, 8, 8), 1.0f);
}

// With a flat at 100, 64·sab and sa·sb are both 6400·sb, so the covariance term is exactly 0 while
// b still has variance; hence the exact comparison.
TEST(NqiWindowIndex, AFlatWindowAgainstATexturedOneGivesZero) {
  Window w = Flat(100, 0);
  for (int i = 0; i < 64; ++i) w.b[i] = static_cast<uint8_t>(i * 3);
  EXPECT_EQ(NqiWindowIndex(w.a, w.b, 8, 8, 8), 0.0f);
}

TEST(NqiWindowIndex, MatchesTheFormulaOnMeansVariancesAndCovariance) {
  std::mt19937_64 rng(test_support::Seed());
  for (int it = 0; it < 200; ++it) {
    Window w;
    for (int i = 0; i < 64; ++i) {
      w.a[i] = static_cast<uint8_t>(rng() % 256);
      // b follows a within ±30, which keeps the two windows correlated and the index well away
      // from 0.
      w.b[i] = static_cast<uint8_t>(std::clamp<int>(w.a[i] + static_cast<int>(rng() % 61) - 30, 0, 255));
    }
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (int i = 0; i < 64; ++i) {
      sa += w.a[i], sb += w.b[i], saa += w.a[i] * w.a[i], sbb += w.b[i] * w.b[i], sab += w.a[i] * w.b[i];
    }
    const double ma = sa / 64, mb = sb / 64;
    const double va = (saa - sa * sa / 64) / 63, vb = (sbb - sb * sb / 64) / 63, cov = (sab - sa * sb / 64) / 63;
    const double q = 4 * ma * mb * cov / ((ma * ma + mb * mb) * (va + vb));
    EXPECT_NEAR(NqiWindowIndex(w.a, w.b, 8, 8, 8), q, 1e-6) << "iteration " << it;
  }
}

// A near-flat window pair: single precision would lose the variance in the
// squares of the sums (up to 2.7·10⁸) and could give noise or a negative variance.
TEST(NqiWindowIndex, NearFlatBrightWindowsAreExact) {
  Window w = Flat(250, 250);
  w.a[0] = 251;
  w.b[63] = 251;
  // sa = sb = 16001; 64·saa − sa² = 63 for both; 64·sab − sa·sb = −1.
  const double expected = 4.0 * 16001 * 16001 * -1 / ((2.0 * 16001 * 16001) * 126);
  // The expected value is −2/126 ≈ −0.01587, where neighbouring floats lie about 1.9·10⁻⁹ apart,
  // so the tolerance allows for little more than rounding the result to float.
  EXPECT_NEAR(NqiWindowIndex(w.a, w.b, 8, 8, 8), expected, 1e-9);
  EXPECT_LT(NqiWindowIndex(w.a, w.b, 8, 8, 8), 0.0f);
}

TEST(WindowSumRows, SlidingSumsEqualDirectSumsOverEveryWindow) {
  std::mt19937_64 rng(test_support::Seed());
  // The stride leaves four bytes of noise after each row, so a sum that strayed into them would
  // differ. The plane holds 14 rows of 30 windows.
  const int w = 37, h = 21, stride = 41;
  std::vector<uint8_t> a(stride * h), b(stride * h);
  for (auto& v : a) v = static_cast<uint8_t>(rng());
  for (auto& v : b) v = static_cast<uint8_t>(rng());
  // Shared peaks of 255 drive the sums of squares and products up; as 41 is not a multiple of 5,
  // they shift sideways from row to row.
  for (size_t i = 0; i < a.size(); i += 5) a[i] = b[i] = 255;
  WindowSumRows rows(a.data(), b.data(), stride, w, h);
  int seenRows = 0;
  while (rows.Next()) {
    ASSERT_EQ(rows.Row(), seenRows++);
    ASSERT_EQ(rows.Windows(), w - 7);
    for (int x = 0; x < rows.Windows(); ++x) {
      int32_t sa, sb, saa, sbb, sab;
      const size_t at = static_cast<size_t>(rows.Row()) * stride + x;
      NqiWindowSums(a.data() + at, b.data() + at, stride, &sa, &sb, &saa, &sbb, &sab);
      ASSERT_EQ(rows.Sa()[x], sa) << "x " << x << " y " << rows.Row();
      ASSERT_EQ(rows.Sb()[x], sb);
      ASSERT_EQ(rows.SumOfSquares()[x], saa + sbb);
      ASSERT_EQ(rows.Sab()[x], sab);
    }
  }
  EXPECT_EQ(seenRows, h - 7);
}

}  // namespace
