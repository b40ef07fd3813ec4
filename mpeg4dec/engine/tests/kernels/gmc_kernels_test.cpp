// The global-motion kernels: the cases whose results are known by hand
// (copy, the one-point average, edge taps, the chroma one-point offset), and
// every kernel sample by sample against a plain double-precision evaluation
// of the warp over random trajectories, far-outside ones included. The
// pictures are allocated to the byte, so a tap read outside them trips the
// sanitizer build.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "mpeg4dec/engine/dsp/cpu_info.h"
#include "mpeg4dec/engine/dsp/dsp_table.h"
#include "mpeg4dec/engine/dsp/gmc_kernels.h"
#include "platform/cpu/cpu.h"
#include "tests/support/cpu_levels.h"
#include "tests/support/test_seed.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

// A width x height picture with stride = width and nothing around it.
struct Picture {
  int width, height;
  std::vector<uint8_t> samples;
  Picture(int w, int h, uint8_t fill = 0) : width(w), height(h), samples(static_cast<size_t>(w) * h, fill) {}
  uint8_t& At(int x, int y) { return samples[static_cast<size_t>(y) * width + x]; }
  uint8_t At(int x, int y) const { return samples[static_cast<size_t>(y) * width + x]; }
};

GmcParameters Record(int points, int s, int width, int height) {
  GmcParameters g;
  g.points = points;
  g.s = s;
  g.r = 16 / s;
  g.width = width;
  g.height = height;
  g.halfWidth = width / 2;
  g.halfHeight = height / 2;
  g.widthPow2 = 1;
  while (g.widthPow2 < width) g.widthPow2 *= 2;
  g.heightPow2 = 1;
  while (g.heightPow2 < height) g.heightPow2 *= 2;
  return g;
}

// Runs the luma or chroma kernel of `points` on one block at (x0, y0) of
// `ref`, into a picture of the same layout (the plain members, unless the
// table's are given).
struct BlockRun {
  Picture out;
  int64_t sumX = -1, sumY = -1;
};
BlockRun RunKernel(bool chroma, int points, const Picture& ref, int x0, int y0, const GmcParameters& g, int rounding,
                   const DspTable* table = nullptr) {
  BlockRun run{Picture(ref.width, ref.height, 0xA5)};
  uint8_t* dst = &run.out.At(x0, y0);
  const GmcLumaFn luma = table ? table->gmcLuma[points] : kGmcLumaKernels[points];
  const GmcChromaFn chromaKernel = table ? table->gmcChroma[points] : kGmcChromaKernels[points];
  if (chroma)
    chromaKernel(dst, 8, ref.samples.data(), ref.width, x0, y0, g, rounding);
  else
    luma(dst, 16, ref.samples.data(), ref.width, x0, y0, g, rounding, &run.sumX, &run.sumY);
  return run;
}

TEST(GmcKernels, TheTableHoldsLumaThenChromaKernelsIndexedByTheNumberOfPoints) {
  CpuInfo cpu;
  DspTable t;
  SetUpDspTable(t, cpu, 1);
  for (int n = 0; n < 5; ++n) {
    EXPECT_EQ(t.gmcLuma[n], kGmcLumaKernels[n]) << n;
    EXPECT_EQ(t.gmcChroma[n], kGmcChromaKernels[n]) << n;
  }
  EXPECT_EQ(t.gmcLuma[0], &GmcLuma0);
  EXPECT_EQ(t.gmcLuma[4], &GmcLuma4);
  EXPECT_EQ(t.gmcChroma[0], &GmcChroma0);
  EXPECT_EQ(t.gmcChroma[4], &GmcChroma4);
}

// Zero points copy the co-located block whatever the accuracy, and leave
// the displacement sums 0.
TEST(GmcKernels, ZeroPointsCopyTheColocatedBlock) {
  std::mt19937 rng(3);
  Picture ref(48, 48);
  for (uint8_t& v : ref.samples) v = static_cast<uint8_t>(rng());
  for (int s : {2, 4, 8, 16}) {
    const GmcParameters g = Record(0, s, 48, 48);
    for (int rounding : {0, 1}) {
      const BlockRun luma = RunKernel(false, 0, ref, 16, 32, g, rounding);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(luma.out.At(16 + x, 32 + y), ref.At(16 + x, 32 + y)) << s;
      EXPECT_EQ(luma.sumX, 0);
      EXPECT_EQ(luma.sumY, 0);
      const BlockRun chroma = RunKernel(true, 0, ref, 8, 16, g, rounding);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(chroma.out.At(8 + x, 16 + y), ref.At(8 + x, 16 + y)) << s;
    }
  }
}

// One point of half a sample in both directions averages four neighbours:
// (10 + 20 + 30 + 42 + 2 - rounding) / 4, and the sums are 256 i0, 256 j0.
TEST(GmcKernels, OnePointAtHalfASampleAveragesFourNeighboursUnderTheRounding) {
  Picture ref(32, 32);
  ref.At(4, 6) = 10;
  ref.At(5, 6) = 20;
  ref.At(4, 7) = 30;
  ref.At(5, 7) = 42;
  GmcParameters g = Record(1, 2, 32, 32);
  g.i0 = g.j0 = 1;
  for (const auto& [rounding, expected] : {std::pair{0, 26}, std::pair{1, 25}}) {
    const BlockRun run = RunKernel(false, 1, ref, 0, 0, g, rounding);
    EXPECT_EQ(run.out.At(4, 6), expected) << rounding;
    EXPECT_EQ(run.sumX, 256);
    EXPECT_EQ(run.sumY, 256);
  }
}

// A position beyond an edge reads the edge sample with both taps.
struct EdgeCase {
  const char* name;
  int s, i0, j0, x0, y0;  // one point at (i0, j0) 1/s samples
  int probeX, probeY;     // an output sample of the block
  int expectX, expectY;   // the reference sample it must equal
};
class GmcEdgeTaps : public testing::TestWithParam<EdgeCase> {};

TEST_P(GmcEdgeTaps, TakeTheEdgeSampleWhateverItsNeighbourHolds) {
  const EdgeCase c = GetParam();
  Picture ref(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ref.At(x, y) = static_cast<uint8_t>(7 * x + 3 * y);
  GmcParameters g = Record(1, c.s, 32, 32);
  g.i0 = c.i0;
  g.j0 = c.j0;
  const BlockRun run = RunKernel(false, 1, ref, c.x0, c.y0, g, 0);
  EXPECT_EQ(run.out.At(c.probeX, c.probeY), ref.At(c.expectX, c.expectY));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GmcEdgeTaps,
    testing::Values(
        // X = -3 s / 4 with s = 4: taps -1 and 0 both read column 0.
        EdgeCase{"LeftOfThePicture", 4, -3, 0, 0, 0, 0, 5, 0, 5},
        EdgeCase{"AboveThePicture", 4, 0, -3, 0, 0, 5, 0, 5, 0},
        // Half a sample right of the last column repeats it.
        EdgeCase{"RightOfThePicture", 2, 1, 0, 16, 0, 31, 9, 31, 9},
        EdgeCase{"BelowThePicture", 2, 0, 1, 0, 16, 9, 31, 9, 31},
        // Far outside: every tap clamps to the corner.
        EdgeCase{"FarAboveLeft", 16, -(1 << 27), -(1 << 27), 0, 0, 7, 7, 0, 0},
        EdgeCase{"FarBelowRight", 16, 1 << 27, 1 << 27, 16, 16, 20, 20, 31, 31}),
    [](const testing::TestParamInfo<EdgeCase>& i) { return std::string(i.param.name); });

TEST(GmcKernels, TheChromaOnePointOffsetHalvesTowardTheOddNeighbour) {
  const std::pair<int, int> cases[] = {{3, 1}, {4, 2}, {5, 3}, {-3, -1}, {0, 0}, {1, 1}, {-4, -2}};
  for (const auto& [v, expected] : cases) EXPECT_EQ(GmcChromaOffset(v), expected) << v;
  // The chroma kernel samples at that offset: i0 = 5 with s = 2 is 1.5
  // chroma samples right.
  Picture ref(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ref.At(x, y) = static_cast<uint8_t>(8 * x);
  GmcParameters g = Record(1, 2, 64, 64);
  g.i0 = 5;
  const BlockRun run = RunKernel(true, 1, ref, 0, 0, g, 0);
  EXPECT_EQ(run.out.At(2, 0), (8 * 3 + 8 * 4 + 1) / 2);
}

// Three points: the chroma position rounds the whole sum once. With
// K1 = 16 W' (no horizontal scaling) and K2 = 300 the first chroma sample
// lies half a sample right (0.5 + 0.586 - 0.5 rounds to 1 in half samples);
// truncating each term apart would read column 0 alone.
TEST(GmcKernels, ThreePointChromaRoundsTheWholeSumOnce) {
  Picture ref(8, 8);
  for (int y = 0; y < 8; ++y) ref.At(1, y) = 100;
  GmcParameters g = Record(3, 2, 16, 16);
  g.k1 = 16 * g.widthPow2;
  g.k2 = 300;
  g.k4 = 16 * g.heightPow2;
  const BlockRun run = RunKernel(true, 3, ref, 0, 0, g, 0);
  EXPECT_EQ(run.out.At(0, 0), 50);
}

// --- The warp in double precision, as written ------------------------------

double Round(double q) { return std::floor(q + 0.5); }

struct Point {
  double x, y;
};

Point ReferencePosition(bool chroma, int n, const GmcParameters& g, double x, double y) {
  const double s = g.s, r = g.r, wv = g.widthPow2, hv = g.heightPow2;
  const double i0 = g.i0, j0 = g.j0;
  if (!chroma) {
    switch (n) {
      case 0: return {s * x, s * y};
      case 1: return {i0 + s * x, j0 + s * y};
      case 2:
        return {i0 + Round((g.k1 * x + g.k2 * y) / (wv * r)), j0 + Round((g.k3 * x + g.k4 * y) / (wv * r))};
      case 3:
        return {i0 + Round(g.k1 * x / (r * wv) + g.k2 * y / (r * hv)),
                j0 + Round(g.k3 * x / (r * wv) + g.k4 * y / (r * hv))};
      default: {
        const double den = double(g.g) * x + double(g.hh) * y + double(g.dc);
        return {std::trunc((double(g.na) * x + double(g.nb) * y + double(g.nc)) / den),
                std::trunc((double(g.nd) * x + double(g.ne) * y + double(g.nf)) / den)};
      }
    }
  }
  const double x4 = 4 * x + 1, y4 = 4 * y + 1;
  switch (n) {
    case 0: return {s * x, s * y};
    case 1: {
      // Half the offset, moved to the odd neighbour when it falls between.
      auto half = [](int v) {
        const double h = std::floor(v / 2.0);
        return (v & 1) && std::fmod(std::fabs(h), 2.0) == 0 ? h + 1 : h;
      };
      return {half(g.i0) + s * x, half(g.j0) + s * y};
    }
    case 2:
      return {Round((2 * wv * (r * i0 - 8) + g.k1 * x4 + g.k2 * y4) / (4 * wv * r)),
              Round((2 * wv * (r * j0 - 8) + g.k3 * x4 + g.k4 * y4) / (4 * wv * r))};
    case 3:
      return {Round((2 * wv * hv * (r * i0 - 8) + g.k1 * hv * x4 + g.k2 * wv * y4) / (4 * r * wv * hv)),
              Round((2 * wv * hv * (r * j0 - 8) + g.k3 * hv * x4 + g.k4 * wv * y4) / (4 * r * wv * hv))};
    default: {
      const double u = s * (2.0 * g.e0 * g.width * g.height + double(g.g) * x4 + double(g.hh) * y4);
      return {std::trunc((double(g.chromaNa) * x4 + double(g.chromaNb) * y4 + double(g.chromaNc) - u) / u),
              std::trunc((double(g.chromaNd) * x4 + double(g.chromaNe) * y4 + double(g.chromaNf) - u) / u)};
    }
  }
}

int ReferenceSample(const Picture& ref, Point p, double s, int rounding) {
  const double ix = std::floor(p.x / s), iy = std::floor(p.y / s);
  const double fx = p.x - s * ix, fy = p.y - s * iy;
  auto tapX = [&](double v) { return static_cast<int>(std::fmin(std::fmax(v, 0), ref.width - 1)); };
  auto tapY = [&](double v) { return static_cast<int>(std::fmin(std::fmax(v, 0), ref.height - 1)); };
  const double p00 = ref.At(tapX(ix), tapY(iy)), p01 = ref.At(tapX(ix + 1), tapY(iy));
  const double p10 = ref.At(tapX(ix), tapY(iy + 1)), p11 = ref.At(tapX(ix + 1), tapY(iy + 1));
  const double total = (s - fy) * ((s - fx) * p00 + fx * p01) + fy * ((s - fx) * p10 + fx * p11) + s * s / 2 - rounding;
  return static_cast<int>(std::floor(total / (s * s)));
}

struct Range {
  const char* name;
  int offset;       // |i0|, |j0| at most
  int coefficient;  // |K1..K4| at most
};
class GmcKernelsAgainstTheWarp : public testing::TestWithParam<Range> {};

int Uniform(std::mt19937_64& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

// A random record of n points whose values stay within the range.
GmcParameters RandomRecord(std::mt19937_64& rng, int n, const Range& range, int width, int height) {
  GmcParameters g = Record(n, 2 << Uniform(rng, 0, 3), width, height);
  g.i0 = Uniform(rng, -range.offset, range.offset);
  g.j0 = Uniform(rng, -range.offset, range.offset);
  // Around the identity (16 W' for K1 and K4 of two points, r W' and r H'
  // for three) plus a random part.
  const int k = range.coefficient;
  g.k1 = (n == 2 ? 16 : g.r) * g.widthPow2 + Uniform(rng, -k, k);
  g.k2 = Uniform(rng, -k, k);
  g.k3 = Uniform(rng, -k, k);
  g.k4 = n == 2 ? g.k1 : g.r * g.heightPow2 + Uniform(rng, -k, k);
  // A mild perspective: the denominator stays positive over the picture.
  g.g = Uniform(rng, -2, 2);
  g.hh = Uniform(rng, -2, 2);
  g.dc = 1024 + Uniform(rng, 0, 4096);
  g.e0 = Uniform(rng, 1, 4);
  g.na = g.s * g.dc + Uniform(rng, -k, k);
  g.nb = Uniform(rng, -k, k);
  g.nc = Uniform(rng, -range.offset, range.offset) * 64;
  g.nd = Uniform(rng, -k, k);
  g.ne = g.s * g.dc + Uniform(rng, -k, k);
  g.nf = Uniform(rng, -range.offset, range.offset) * 64;
  DeriveChromaPerspective(g);
  return g;
}

TEST_P(GmcKernelsAgainstTheWarp, EverySampleAndDisplacementSumMatches) {
  const Range range = GetParam();
  std::mt19937_64 rng(test_support::Seed());
  const int iterations = test_support::Iterations(60);
  for (int it = 0; it < iterations; ++it) {
    const int width = 16 * Uniform(rng, 1, 6), height = 16 * Uniform(rng, 1, 5);
    Picture luma(width, height), chroma(width / 2, height / 2);
    for (uint8_t& v : luma.samples) v = static_cast<uint8_t>(rng());
    for (uint8_t& v : chroma.samples) v = static_cast<uint8_t>(rng());
    for (int n = 0; n <= 4; ++n) {
      const GmcParameters g = RandomRecord(rng, n, range, width, height);
      const int mbx = Uniform(rng, 0, width / 16 - 1), mby = Uniform(rng, 0, height / 16 - 1);
      const int rounding = Uniform(rng, 0, 1);
      const std::string where = std::string(range.name) + " points=" + std::to_string(n) + " s=" +
                                std::to_string(g.s) + " iteration " + std::to_string(it) +
                                " seed=" + std::to_string(test_support::Seed());

      const BlockRun y = RunKernel(false, n, luma, 16 * mbx, 16 * mby, g, rounding);
      double sumX = 0, sumY = 0;
      for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
          const double x = 16 * mbx + j, yy = 16 * mby + i;
          const Point p = ReferencePosition(false, n, g, x, yy);
          ASSERT_EQ(y.out.At(16 * mbx + j, 16 * mby + i), ReferenceSample(luma, p, g.s, rounding))
              << where << " luma (" << j << "," << i << ")";
          sumX += p.x - g.s * x;
          sumY += p.y - g.s * yy;
        }
      EXPECT_EQ(y.sumX, static_cast<int64_t>(sumX)) << where;
      EXPECT_EQ(y.sumY, static_cast<int64_t>(sumY)) << where;

      const BlockRun c = RunKernel(true, n, chroma, 8 * mbx, 8 * mby, g, rounding);
      for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
          const Point p = ReferencePosition(true, n, g, 8 * mbx + j, 8 * mby + i);
          ASSERT_EQ(c.out.At(8 * mbx + j, 8 * mby + i), ReferenceSample(chroma, p, g.s, rounding))
              << where << " chroma (" << j << "," << i << ")";
        }
    }
  }
}

// The table's members at every CPU level against the plain kernels, block
// by block over whole pictures (the border blocks the plain form serves,
// the inside ones the stepped form), on random warps near the identity
// (most blocks inside the picture), zooms, and far-outside ones.
class GmcMembersAgainstThePlainKernels : public testing::TestWithParam<Range> {};

TEST_P(GmcMembersAgainstThePlainKernels, EveryBlockAndDisplacementSumMatches) {
  const Range range = GetParam();
  std::mt19937_64 rng(test_support::Seed());
  const int iterations = test_support::Iterations(20);
  for (uint32_t level : test_support::CpuLevelsOfThisMachine()) {
    const uint32_t previous = cpu::SetCpuMask(level);
    DspTable table;
    SetUpDspTable(table, DetectCpuInfo(), 1);
    cpu::SetCpuMask(previous);
    for (int it = 0; it < iterations; ++it) {
      const int width = 16 * Uniform(rng, 1, 8), height = 16 * Uniform(rng, 1, 6);
      Picture luma(width, height), chroma(width / 2, height / 2);
      for (uint8_t& v : luma.samples) v = static_cast<uint8_t>(rng());
      for (uint8_t& v : chroma.samples) v = static_cast<uint8_t>(rng());
      for (int n = 0; n <= 4; ++n) {
        const GmcParameters g = RandomRecord(rng, n, range, width, height);
        const int rounding = Uniform(rng, 0, 1);
        for (int mby = 0; mby < height / 16; ++mby)
          for (int mbx = 0; mbx < width / 16; ++mbx) {
            const std::string where = std::string(cpu::LevelName(level)) + " " + range.name + " points=" +
                                      std::to_string(n) + " s=" + std::to_string(g.s) + " macroblock (" +
                                      std::to_string(mbx) + "," + std::to_string(mby) + ") iteration " +
                                      std::to_string(it) + " seed=" + std::to_string(test_support::Seed());
            const BlockRun want = RunKernel(false, n, luma, 16 * mbx, 16 * mby, g, rounding);
            const BlockRun got = RunKernel(false, n, luma, 16 * mbx, 16 * mby, g, rounding, &table);
            ASSERT_EQ(got.out.samples, want.out.samples) << where << " luma";
            ASSERT_EQ(got.sumX, want.sumX) << where;
            ASSERT_EQ(got.sumY, want.sumY) << where;
            const BlockRun wantChroma = RunKernel(true, n, chroma, 8 * mbx, 8 * mby, g, rounding);
            const BlockRun gotChroma = RunKernel(true, n, chroma, 8 * mbx, 8 * mby, g, rounding, &table);
            ASSERT_EQ(gotChroma.out.samples, wantChroma.out.samples) << where << " chroma";
          }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Trajectories, GmcMembersAgainstThePlainKernels,
                         testing::Values(Range{"Near", 16, 64}, Range{"Zoom", 64, 4096},
                                         Range{"FarOutside", 1 << 22, 1 << 20}),
                         [](const testing::TestParamInfo<Range>& i) { return std::string(i.param.name); });

INSTANTIATE_TEST_SUITE_P(Trajectories, GmcKernelsAgainstTheWarp,
                         testing::Values(Range{"Near", 64, 256}, Range{"FarOutside", 1 << 22, 1 << 20}),
                         [](const testing::TestParamInfo<Range>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace mpeg4dec_test
