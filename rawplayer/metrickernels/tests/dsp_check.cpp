// Every block kernel at every CPU level the machine has, against its plain
// twin, on random and worst-case inputs. Outputs sit between guard bytes
// and destinations are pre-filled with values unlike any result.

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/cpu/cpu.h"
#include "rawplayer/metrickernels/block_kernels.h"
#include "rawplayer/metrickernels/window_sums.h"
#include "tests/support/test_seed.h"

namespace {

// A level is kept only when all its bits are detected: level 6 with detected flags 2 is left out,
// since 6 & 2 is 2. Level 0 would pass that test on every machine, so it is excluded by hand. The
// list may be empty, and then the loops over it do not run.
std::vector<uint32_t> LevelsOfThisMachine() {
  std::vector<uint32_t> levels;
  for (uint32_t level : cpu::kAllLevels)
    if (level != 0 && (cpu::DetectedFlags() & level) == level) levels.push_back(level);
  return levels;
}

// kCount stays last: it is the number of patterns and serves as the modulus and loop bound below.
enum class Pattern { kRandom, kZero, kMax, kCheckerboard, kAlternatingRows, kCount };

// Indexed by the enum's value, so the names must keep the order of Pattern. kCount itself has no
// name.
const char* PatternName(Pattern p) {
  static const char* names[] = {"random", "zero", "max", "checkerboard", "alternating-rows"};
  return names[static_cast<int>(p)];
}

// Only kRandom reaches the default branch and draws from rng, so the fixed patterns do not advance
// the generator. On the checkerboard (3, 2) gives 255 and (4, 2) gives 0.
uint8_t Sample(Pattern p, int x, int y, std::mt19937_64& rng) {
  switch (p) {
    case Pattern::kZero: return 0;
    case Pattern::kMax: return 255;
    case Pattern::kCheckerboard: return (x + y) % 2 ? 255 : 0;
    case Pattern::kAlternatingRows: return y % 2 ? 255 : 0;
    default: return static_cast<uint8_t>(rng());
  }
}

TEST(BlockKernelsDspCheck, ForwardDctMatchesPlainAtEveryLevel) {
  BlockKernels plain;
  InitBlockKernelsPlain(plain);
  std::mt19937_64 rng(test_support::Seed());
  const int iterations = test_support::Iterations(2000);
  for (uint32_t level : LevelsOfThisMachine()) {
    BlockKernels k;
    InitBlockKernels(k, level);
    for (int it = 0; it < iterations; ++it) {
      // The patterns take turns: iteration 7 gives 7 % 5 = 2, which is kMax.
      const Pattern p = static_cast<Pattern>(it % static_cast<int>(Pattern::kCount));
      // Guard values on both sides of the block.
      alignas(16) int16_t guarded[8 + 64 + 8];
      std::fill(std::begin(guarded), std::end(guarded), int16_t{0x5A5A});
      // Eight int16_t are 16 bytes, so the block keeps the 16-byte alignment of the whole array.
      int16_t* block = guarded + 8;
      for (int i = 0; i < 64; ++i) block[i] = Sample(p, i % 8, i / 8, rng);
      int16_t expected[64];
      // Both transforms work in place, so the plain one needs its own copy, taken before either
      // runs.
      std::memcpy(expected, block, sizeof expected);
      plain.forwardDct8x8(expected);
      k.forwardDct8x8(block);
      for (int i = 0; i < 64; ++i)
        ASSERT_EQ(block[i], expected[i]) << "forwardDct8x8 " << cpu::LevelName(level) << " " << PatternName(p)
                                         << " coefficient " << i << " seed " << test_support::Seed();
      // The guards are elements 0–7 and 72–79, on either side of the 64 coefficients. A changed
      // one means the kernel wrote outside its block.
      for (int g = 0; g < 8; ++g)
        ASSERT_TRUE(guarded[g] == 0x5A5A && guarded[72 + g] == 0x5A5A)
            << "forwardDct8x8 " << cpu::LevelName(level) << " wrote outside the block";
    }
  }
}

TEST(BlockKernelsDspCheck, WindowSumsMatchPlainAtEveryLevel) {
  BlockKernels plain;
  InitBlockKernelsPlain(plain);
  std::mt19937_64 rng(test_support::Seed());
  const int iterations = test_support::Iterations(2000);
  for (uint32_t level : LevelsOfThisMachine()) {
    BlockKernels k;
    InitBlockKernels(k, level);
    for (int it = 0; it < iterations; ++it) {
      const Pattern pa = static_cast<Pattern>(it % static_cast<int>(Pattern::kCount));
      // Changes once per five iterations, so 25 in a row cover every pair of patterns: iteration 7
      // pairs kMax for a with kZero for b.
      const Pattern pb = static_cast<Pattern>((it / 5) % static_cast<int>(Pattern::kCount));
      // Odd strides; the window ends exactly at the end of the buffer, so a
      // read past its last row or column is caught by the sanitizer build.
      const int stride = 8 + static_cast<int>(it % 13);
      // Seven full strides and then only the 8 bytes of the last row: 148 bytes at stride 20.
      std::vector<uint8_t> a(static_cast<size_t>(7 * stride + 8)), b(a.size());
      for (size_t i = 0; i < a.size(); ++i) {
        a[i] = Sample(pa, static_cast<int>(i) % stride, static_cast<int>(i) / stride, rng);
        b[i] = Sample(pb, static_cast<int>(i) % stride, static_cast<int>(i) / stride, rng);
      }
      const NqiSums e = plain.windowSums(a.data(), b.data(), stride);
      const NqiSums s = k.windowSums(a.data(), b.data(), stride);
      ASSERT_TRUE(s.sa == e.sa && s.sb == e.sb && s.saa == e.saa && s.sbb == e.sbb && s.sab == e.sab)
          << "windowSums " << cpu::LevelName(level) << " " << PatternName(pa) << "/" << PatternName(pb)
          << " stride " << stride << " seed " << test_support::Seed();
    }
  }
}

}  // namespace

namespace {

// The column and window sums of every level against plain, through whole
// planes of odd widths: every window of every row must agree.
TEST(WindowSumKernelsDspCheck, EveryLevelGivesThePlainSums) {
  // The tables are declared outside the loops that build WindowSumRows, because that class keeps a
  // reference to the table it is given.
  WindowSumKernels plain;
  InitWindowSumKernelsPlain(plain);
  std::mt19937_64 rng(test_support::Seed());
  for (uint32_t level : LevelsOfThisMachine()) {
    WindowSumKernels k;
    InitWindowSumKernels(k, level);
    // A width gives width − 7 windows, so 8 gives a single one, 15, 16 and 17 give 8, 9 and 10,
    // and 355 gives 348. This exercises both whole vectors and leftovers.
    for (const int width : {8, 9, 15, 16, 17, 33, 100, 355})
      for (int p = 0; p < static_cast<int>(Pattern::kCount); ++p) {
        const Pattern pattern = static_cast<Pattern>(p);
        // Heights of 8 to 19 give 1 to 12 rows of windows; the stride exceeds the width by 0 to 4
        // bytes.
        const int height = 8 + static_cast<int>(rng() % 12), stride = width + static_cast<int>(rng() % 5);
        std::vector<uint8_t> a(static_cast<size_t>((height - 1) * stride + width)), b(a.size());
        for (size_t i = 0; i < a.size(); ++i) {
          a[i] = Sample(pattern, static_cast<int>(i) % stride, static_cast<int>(i) / stride, rng);
          // On the checkerboard b is the inverse of a, so every product is 0 while the squares
          // stay large. Elsewhere b is sampled at (0, 0), so for alternating rows it is all 0.
          b[i] = pattern == Pattern::kCheckerboard ? static_cast<uint8_t>(255 - a[i]) : Sample(pattern, 0, 0, rng);
        }
        WindowSumRows expected(a.data(), b.data(), stride, width, height, &plain);
        WindowSumRows actual(a.data(), b.data(), stride, width, height, &k);
        // The plain sums lead the walk: the tested ones must offer a row each time and, after the
        // loop, end at the same call.
        while (expected.Next()) {
          ASSERT_TRUE(actual.Next());
          for (int x = 0; x < expected.Windows(); ++x)
            ASSERT_TRUE(actual.Sa()[x] == expected.Sa()[x] && actual.Sb()[x] == expected.Sb()[x] &&
                        actual.SumOfSquares()[x] == expected.SumOfSquares()[x] && actual.Sab()[x] == expected.Sab()[x])
                << "window sums " << cpu::LevelName(level) << " " << PatternName(pattern) << " width " << width
                << " row " << expected.Row() << " x " << x << " seed " << test_support::Seed();
        }
        EXPECT_FALSE(actual.Next());
      }
  }
}

}  // namespace
