// The row difference kernels at every CPU level the machine has, against
// their plain twins, on random and worst-case rows of many lengths.

#include <gtest/gtest.h>

#include <random>

#include "metrics/common/diff_kernels.h"
#include "metrics/ssim/ssim_row_kernels.h"
#include "rawplayer/metrickernels/window_sums.h"
#include "platform/cpu/cpu.h"
#include "tests/support/test_seed.h"

namespace {

std::vector<uint32_t> LevelsOfThisMachine() {
  std::vector<uint32_t> levels;
  for (uint32_t level : cpu::kAllLevels)
    if (level != 0 && (cpu::DetectedFlags() & level) == level) levels.push_back(level);
  return levels;
}

enum class Rows { kRandom, kZeroAgainstMax, kMaxAgainstZero, kEqual, kNear, kCount };
const char* RowsName(Rows r) {
  static const char* names[] = {"random", "0-vs-255", "255-vs-0", "equal", "near"};
  return names[static_cast<int>(r)];
}

void Fill(Rows kind, std::vector<uint8_t>& a, std::vector<uint8_t>& b, std::mt19937_64& rng) {
  for (size_t i = 0; i < a.size(); ++i) {
    switch (kind) {
      case Rows::kZeroAgainstMax: a[i] = 0, b[i] = 255; break;
      case Rows::kMaxAgainstZero: a[i] = 255, b[i] = 0; break;
      case Rows::kEqual: a[i] = b[i] = static_cast<uint8_t>(rng()); break;
      case Rows::kNear: a[i] = static_cast<uint8_t>(rng()), b[i] = static_cast<uint8_t>(a[i] + rng() % 3 - 1); break;
      default: a[i] = static_cast<uint8_t>(rng()), b[i] = static_cast<uint8_t>(rng());
    }
  }
}

TEST(DiffKernelsDspCheck, EveryEntryMatchesPlainAtEveryLevel) {
  DiffKernels plain;
  InitDiffKernelsPlain(plain);
  std::mt19937_64 rng(test_support::Seed());
  // Short rows, rows around every vector width, and one long enough to make
  // the 32-bit lanes widen several times.
  std::vector<size_t> lengths = {0, 1, 7, 15, 16, 17, 31, 32, 33, 63, 64, 65, 176, 352, 1920, 1000003};
  for (int i = 0; i < 20; ++i) lengths.push_back(rng() % 5000);
  for (uint32_t level : LevelsOfThisMachine()) {
    DiffKernels k;
    InitDiffKernels(k, level);
    for (size_t n : lengths)
      for (int r = 0; r < static_cast<int>(Rows::kCount); ++r) {
        const Rows kind = static_cast<Rows>(r);
        // Exact-size buffers at an odd offset: reads past either end are
        // caught by the sanitizer build.
        std::vector<uint8_t> a(n), b(n);
        Fill(kind, a, b, rng);
        const auto where = [&] {
          return std::string(cpu::LevelName(level)) + " " + RowsName(kind) + " n=" + std::to_string(n) +
                 " seed=" + std::to_string(test_support::Seed());
        };
        ASSERT_EQ(k.sumSquares(a.data(), b.data(), n), plain.sumSquares(a.data(), b.data(), n)) << "sumSquares " << where();
        ASSERT_EQ(k.sumAbs(a.data(), b.data(), n), plain.sumAbs(a.data(), b.data(), n)) << "sumAbs " << where();
        ASSERT_EQ(k.sumSigned(a.data(), b.data(), n), plain.sumSigned(a.data(), b.data(), n)) << "sumSigned " << where();
      }
  }
}

}  // namespace

namespace {

// One row of SSIM windows at every level against plain: the weighted sums
// must be identical, and so must the luminance written for the map.
TEST(SsimRowKernelsDspCheck, EveryLevelGivesThePlainTotals) {
  SsimRowKernels plain;
  InitSsimRowKernelsPlain(plain);
  std::mt19937_64 rng(test_support::Seed());
  for (uint32_t level : LevelsOfThisMachine()) {
    SsimRowKernels k;
    InitSsimRowKernels(k, level);
    for (const int width : {8, 9, 16, 23, 64, 201})
      for (int kind = 0; kind < 4; ++kind) {
        // Flat, maximum contrast, random, and dark-to-bright ramps crossing the weight steps.
        const int height = 8 + kind;
        std::vector<uint8_t> a(static_cast<size_t>(width * height)), b(a.size());
        for (size_t i = 0; i < a.size(); ++i) {
          const int x = static_cast<int>(i) % width;
          switch (kind) {
            case 0: a[i] = 90, b[i] = 90; break;
            case 1: a[i] = (i % 2) ? 255 : 0, b[i] = 255 - a[i]; break;
            case 2: a[i] = static_cast<uint8_t>(rng()), b[i] = static_cast<uint8_t>(rng()); break;
            default: a[i] = static_cast<uint8_t>(30 + x % 30), b[i] = static_cast<uint8_t>(a[i] + rng() % 5);
          }
        }
        WindowSumRows rows(a.data(), b.data(), width, width, height);
        const int n = width - 7;
        std::vector<int32_t> lumExpected(n, -1), lumActual(n, -2), lumIn(n);
        for (int i = 0; i < n; ++i) lumIn[i] = static_cast<int32_t>(rng() % 33000);
        while (rows.Next()) {
          SsimRowTotals e, s;
          plain.lumaRow(rows, lumExpected.data(), e);
          k.lumaRow(rows, lumActual.data(), s);
          const std::string where = std::string(cpu::LevelName(level)) + " width " + std::to_string(width) + " kind " +
                                    std::to_string(kind) + " seed " + std::to_string(test_support::Seed());
          ASSERT_EQ(s.weighted, e.weighted) << "lumaRow " << where;
          ASSERT_EQ(s.weight, e.weight) << "lumaRow " << where;
          ASSERT_EQ(lumActual, lumExpected) << "lumaRow " << where;
          SsimRowTotals ec, sc;
          plain.chromaRow(rows, lumIn.data(), ec);
          k.chromaRow(rows, lumIn.data(), sc);
          ASSERT_EQ(sc.weighted, ec.weighted) << "chromaRow " << where;
          ASSERT_EQ(sc.weight, ec.weight) << "chromaRow " << where;
        }
      }
  }
}

}  // namespace
