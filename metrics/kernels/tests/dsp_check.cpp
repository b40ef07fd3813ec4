// Every block kernel at every CPU level the machine has, against its plain
// twin, on random and worst-case inputs. Outputs sit between guard bytes
// and destinations are pre-filled with values unlike any result.

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "metrics/kernels/block_kernels.h"
#include "metrics/kernels/window_sums.h"
#include "platform/cpu/cpu.h"
#include "tests/support/cpu_levels.h"
#include "tests/support/test_seed.h"

namespace {

enum class Pattern { kRandom, kZero, kMax, kCheckerboard, kAlternatingRows, kCount };

const char* PatternName(Pattern p) {
  static const char* names[] = {"random", "zero", "max", "checkerboard", "alternating-rows"};
  return names[static_cast<int>(p)];
}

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
  for (uint32_t level : test_support::CpuLevelsOfThisMachine()) {
    BlockKernels k;
    InitBlockKernels(k, level);
    for (int it = 0; it < iterations; ++it) {
      const Pattern p = static_cast<Pattern>(it % static_cast<int>(Pattern::kCount));
      // Guard values on both sides of the block.
      alignas(16) int16_t guarded[8 + 64 + 8];
      std::fill(std::begin(guarded), std::end(guarded), int16_t{0x5A5A});
      int16_t* block = guarded + 8;
      for (int i = 0; i < 64; ++i) block[i] = Sample(p, i % 8, i / 8, rng);
      int16_t expected[64];
      std::memcpy(expected, block, sizeof expected);
      plain.forwardDct8x8(expected);
      k.forwardDct8x8(block);
      for (int i = 0; i < 64; ++i)
        ASSERT_EQ(block[i], expected[i]) << "forwardDct8x8 " << cpu::LevelName(level) << " " << PatternName(p)
                                         << " coefficient " << i << " seed " << test_support::Seed();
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
  for (uint32_t level : test_support::CpuLevelsOfThisMachine()) {
    BlockKernels k;
    InitBlockKernels(k, level);
    for (int it = 0; it < iterations; ++it) {
      const Pattern pa = static_cast<Pattern>(it % static_cast<int>(Pattern::kCount));
      const Pattern pb = static_cast<Pattern>((it / 5) % static_cast<int>(Pattern::kCount));
      // Odd strides; the window ends exactly at the end of the buffer, so a
      // read past its last row or column is caught by the sanitizer build.
      const int stride = 8 + static_cast<int>(it % 13);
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
  WindowSumKernels plain;
  InitWindowSumKernelsPlain(plain);
  std::mt19937_64 rng(test_support::Seed());
  for (uint32_t level : test_support::CpuLevelsOfThisMachine()) {
    WindowSumKernels k;
    InitWindowSumKernels(k, level);
    for (const int width : {8, 9, 15, 16, 17, 33, 100, 355})
      for (int p = 0; p < static_cast<int>(Pattern::kCount); ++p) {
        const Pattern pattern = static_cast<Pattern>(p);
        const int height = 8 + static_cast<int>(rng() % 12), stride = width + static_cast<int>(rng() % 5);
        std::vector<uint8_t> a(static_cast<size_t>((height - 1) * stride + width)), b(a.size());
        for (size_t i = 0; i < a.size(); ++i) {
          a[i] = Sample(pattern, static_cast<int>(i) % stride, static_cast<int>(i) / stride, rng);
          b[i] = pattern == Pattern::kCheckerboard ? static_cast<uint8_t>(255 - a[i]) : Sample(pattern, 0, 0, rng);
        }
        WindowSumRows expected(a.data(), b.data(), stride, width, height, &plain);
        WindowSumRows actual(a.data(), b.data(), stride, width, height, &k);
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

namespace {

// Sample pairs for the per-entry checks: every kind of extreme a window sum
// can meet, and noise.
enum class Samples { kRandom, kZero, kMax, kZeroAgainstMax, kMaxContrast, kCount };

const char* SamplesName(Samples s) {
  static const char* names[] = {"random", "0-vs-0", "255-vs-255", "0-vs-255", "max-contrast"};
  return names[static_cast<int>(s)];
}

void FillSamples(Samples kind, int x, int y, std::mt19937_64& rng, uint8_t& a, uint8_t& b) {
  switch (kind) {
    case Samples::kZero: a = b = 0; break;
    case Samples::kMax: a = b = 255; break;
    case Samples::kZeroAgainstMax: a = 0, b = 255; break;
    case Samples::kMaxContrast: a = (x + y) % 2 ? 255 : 0, b = static_cast<uint8_t>(255 - a); break;
    default: a = static_cast<uint8_t>(rng()), b = static_cast<uint8_t>(rng());
  }
}

constexpr int kGuard = 24;  // entries before and after every array

// An array of `n` entries between guards; entries start as `fill`.
template <typename T>
struct Guarded {
  std::vector<T> all;
  Guarded(int n, T fill) : all(kGuard, static_cast<T>(0x5A5A5A5A)) {
    all.resize(all.size() + static_cast<size_t>(n), fill);
    all.resize(all.size() + kGuard, all.front());
  }
  T* data() { return all.data() + kGuard; }
};

// Nine rows of a and b, as exact-size buffers so that a read past the last
// row is caught by the sanitizer build.
struct NineRows {
  int stride;
  std::vector<uint8_t> a, b;
  NineRows(Samples kind, int width, int stride, std::mt19937_64& rng)
      : stride(stride), a(static_cast<size_t>(8 * stride + width)), b(a.size()) {
    for (size_t i = 0; i < a.size(); ++i)
      FillSamples(kind, static_cast<int>(i) % stride, static_cast<int>(i) / stride, rng, a[i], b[i]);
  }
  const uint8_t* A(int row) const { return a.data() + static_cast<ptrdiff_t>(row) * stride; }
  const uint8_t* B(int row) const { return b.data() + static_cast<ptrdiff_t>(row) * stride; }
};

// Column sums of rows 0 … 7 by one table, for any width, in guarded
// arrays; slid down to rows 1 … 8 when `slide` is set.
struct ColumnArrays {
  Guarded<uint32_t> pairs;
  Guarded<int32_t> squares, products;
  ColumnArrays(const WindowSumKernels& k, const NineRows& rows, int width, bool slide)
      : pairs(width, 0), squares(width, 0), products(width, 0) {
    k.firstRows(rows.A(0), rows.B(0), rows.stride, width, pairs.data(), squares.data(), products.data());
    if (slide)
      k.slideDown(rows.A(8), rows.B(8), rows.A(0), rows.B(0), width, pairs.data(), squares.data(), products.data());
  }
};

// Each entry of the table at every level against plain, on its own: column
// counts below, around and well above a vector, guard entries around every
// array, and outputs pre-filled with values no sum takes.
TEST(WindowSumKernelsDspCheck, EveryEntryMatchesPlainAndStaysInItsArrays) {
  WindowSumKernels plain;
  InitWindowSumKernelsPlain(plain);
  std::mt19937_64 rng(test_support::Seed());
  std::vector<int> widths;
  for (int w = 1; w <= 40; ++w) widths.push_back(w);
  for (int w : {63, 64, 65, 200, 355, 1920}) widths.push_back(w);
  for (uint32_t level : test_support::CpuLevelsOfThisMachine()) {
    WindowSumKernels k;
    InitWindowSumKernels(k, level);
    for (const int width : widths)
      for (int s = 0; s < static_cast<int>(Samples::kCount); ++s) {
        const Samples kind = static_cast<Samples>(s);
        const NineRows rows(kind, width, width + static_cast<int>(rng() % 7), rng);
        const auto where = [&](const char* entry) {
          return std::string(entry) + " " + cpu::LevelName(level) + " " + SamplesName(kind) + " width " +
                 std::to_string(width) + " seed " + std::to_string(test_support::Seed());
        };
        for (const bool slide : {false, true}) {
          const ColumnArrays expected(plain, rows, width, slide), actual(k, rows, width, slide);
          const char* entry = slide ? "slideDown" : "firstRows";
          ASSERT_EQ(actual.pairs.all, expected.pairs.all) << where(entry);
          ASSERT_EQ(actual.squares.all, expected.squares.all) << where(entry);
          ASSERT_EQ(actual.products.all, expected.products.all) << where(entry);
        }
        const int n = width - 7;
        if (n < 1) continue;
        ColumnArrays columns(plain, rows, width, true);
        for (int32_t* col : {columns.squares.data(), columns.products.data()}) {
          Guarded<int32_t> expected(n, -7), actual(n, -7);
          plain.slideAcross(col, expected.data(), n);
          k.slideAcross(col, actual.data(), n);
          ASSERT_EQ(actual.all, expected.all) << where("slideAcross");
        }
        Guarded<int32_t> expectedA(n, -7), expectedB(n, -7), actualA(n, -7), actualB(n, -7);
        plain.slideAcrossPairs(columns.pairs.data(), expectedA.data(), expectedB.data(), n);
        k.slideAcrossPairs(columns.pairs.data(), actualA.data(), actualB.data(), n);
        ASSERT_EQ(actualA.all, expectedA.all) << where("slideAcrossPairs");
        ASSERT_EQ(actualB.all, expectedB.all) << where("slideAcrossPairs");
      }
  }
}

}  // namespace
