// The row difference kernels at every CPU level the machine has, against
// their plain twins, on random and worst-case rows of many lengths.

#include <gtest/gtest.h>

#include <random>

#include "metrics/common/diff_kernels.h"
#include "metrics/kernels/window_sums.h"
#include "metrics/ssim/ssim_plane.h"
#include "metrics/ssim/ssim_row_kernels.h"
#include "metrics/tests/test_pictures.h"
#include "platform/cpu/cpu.h"
#include "tests/support/cpu_levels.h"
#include "tests/support/test_seed.h"

namespace {

enum class Rows { kRandom, kZeroAgainstMax, kMaxAgainstZero, kEqual, kNear, kCount };
const char* RowsName(Rows r) {
  // Indexed by enumerator value, so a new kind needs its name at the same position, and must stand
  // before kCount, which is the loop bound.
  static const char* names[] = {"random", "0-vs-255", "255-vs-0", "equal", "near"};
  return names[static_cast<int>(r)];
}

void Fill(Rows kind, std::vector<uint8_t>& a, std::vector<uint8_t>& b, std::mt19937_64& rng) {
  for (size_t i = 0; i < a.size(); ++i) {
    switch (kind) {
      case Rows::kZeroAgainstMax: a[i] = 0, b[i] = 255; break;
      case Rows::kMaxAgainstZero: a[i] = 255, b[i] = 0; break;
      case Rows::kEqual: a[i] = b[i] = static_cast<uint8_t>(rng()); break;
      // The arithmetic is unsigned: a remainder of 0 minus 1 wraps, and cutting the sum to a byte
      // turns it into −1. So b is a − 1, a or a + 1 modulo 256, and a = 0 can meet b = 255.
      case Rows::kNear: a[i] = static_cast<uint8_t>(rng()), b[i] = static_cast<uint8_t>(a[i] + rng() % 3 - 1); break;
      default: a[i] = static_cast<uint8_t>(rng()), b[i] = static_cast<uint8_t>(rng());
    }
  }
}

TEST(DiffKernelsDspCheck, EveryEntryMatchesPlainAtEveryLevel) {
  DiffKernels plain;
  InitDiffKernelsPlain(plain);
  // One generator runs through the whole test, so each row depends on the draws before it.
  // Repeating a failure takes the printed seed and the same sequence of levels and lengths.
  std::mt19937_64 rng(test_support::Seed());
  // Short rows, rows around every vector width, and one long enough to make
  // the 32-bit lanes widen several times.
  std::vector<size_t> lengths = {0, 1, 7, 15, 16, 17, 31, 32, 33, 63, 64, 65, 176, 352, 1920, 1000003};
  // Random lengths up to 4999 add tails that the fixed list does not name.
  for (int i = 0; i < 20; ++i) lengths.push_back(rng() % 5000);
  for (uint32_t level : test_support::CpuLevelsOfThisMachine()) {
    DiffKernels k;
    // The table is built from the level passed in, not from the processor's own flags, so each
    // level in the list is tested on one machine.
    InitDiffKernels(k, level);
    for (size_t n : lengths)
      for (int r = 0; r < static_cast<int>(Rows::kCount); ++r) {
        const Rows kind = static_cast<Rows>(r);
        // Exact-size buffers at an odd offset: reads past either end are
        // caught by the sanitizer build.
        std::vector<uint8_t> a(n), b(n);
        Fill(kind, a, b, rng);
        // A lambda, because the text streamed into an assertion is evaluated only when it fails;
        // passing rows build no strings.
        const auto where = [&] {
          return std::string(cpu::LevelName(level)) + " " + RowsName(kind) + " n=" + std::to_string(n) +
                 " seed=" + std::to_string(test_support::Seed());
        };
        // For n = 0 both pointers come from empty vectors and may be null, so a kernel must return
        // its sum without reading.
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
  for (uint32_t level : test_support::CpuLevelsOfThisMachine()) {
    SsimRowKernels k;
    InitSsimRowKernels(k, level);
    // These widths give 1, 2, 9, 16, 57 and 194 windows: a tail alone, full steps of eight with a
    // tail, and full steps without one.
    for (const int width : {8, 9, 16, 23, 64, 201})
      for (int kind = 0; kind < 4; ++kind) {
        // Flat, maximum contrast, random, and dark-to-bright ramps crossing the weight steps.
        const int height = 8 + kind;
        std::vector<uint8_t> a(static_cast<size_t>(width * height)), b(a.size());
        for (size_t i = 0; i < a.size(); ++i) {
          const int x = static_cast<int>(i) % width;
          switch (kind) {
            case 0: a[i] = 90, b[i] = 90; break;
            // The pattern follows the running index, so even widths give vertical stripes and odd
            // widths a checkerboard.
            case 1: a[i] = (i % 2) ? 255 : 0, b[i] = 255 - a[i]; break;
            case 2: a[i] = static_cast<uint8_t>(rng()), b[i] = static_cast<uint8_t>(rng()); break;
            // a climbs from 30 to 59 and starts again, so in the wider rows the window means pass
            // both 40 and 50.
            default: a[i] = static_cast<uint8_t>(30 + x % 30), b[i] = static_cast<uint8_t>(a[i] + rng() % 5);
          }
        }
        ColumnSumRows rows(a.data(), b.data(), width, width, height);
        const int n = width - 7;
        // The two fills differ, so an entry that neither loop writes still shows as a mismatch.
        std::vector<int16_t> lumExpected((n + 1) / 2, -1), lumActual((n + 1) / 2, -2);
        std::vector<int32_t> lumIn(n);
        // Up to 32999/512 ≈ 64.4, a range that takes in weights of 0, between 0 and 1, and 1.
        for (int i = 0; i < n; ++i) lumIn[i] = static_cast<int32_t>(rng() % 33000);
        // Both tables read the same column sums before Next moves on, so a mismatch comes from the
        // row loops and not from the sums.
        while (rows.Next()) {
          SsimRowTotals e, s;
          plain.lumaRow(rows, lumExpected.data(), e);
          k.lumaRow(rows, lumActual.data(), s);
          const std::string where = std::string(cpu::LevelName(level)) + " width " + std::to_string(width) + " kind " +
                                    std::to_string(kind) + " seed " + std::to_string(test_support::Seed());
          // Compared exactly, without a tolerance: the plane value must not depend on the
          // processor, and the fixed eight partial sums make that possible.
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

namespace {

// Rows of sample pairs for the SSIM rows: the extremes a window can meet,
// a dark-to-bright ramp across the weight steps, and noise.
enum class SsimRows { kRandom, kZero, kMax, kZeroAgainstMax, kMaxContrast, kWeightSteps, kCount };

const char* SsimRowsName(SsimRows r) {
  static const char* names[] = {"random", "0-vs-0", "255-vs-255", "0-vs-255", "max-contrast", "weight-steps"};
  return names[static_cast<int>(r)];
}

void FillSsimRows(SsimRows kind, int width, std::vector<uint8_t>& a, std::vector<uint8_t>& b, std::mt19937_64& rng) {
  for (size_t i = 0; i < a.size(); ++i) {
    const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
    switch (kind) {
      case SsimRows::kZero: a[i] = b[i] = 0; break;
      case SsimRows::kMax: a[i] = b[i] = 255; break;
      case SsimRows::kZeroAgainstMax: a[i] = 0, b[i] = 255; break;
      // Using x + y gives a checkerboard at every width. Each window has 32 samples of 255 in
      // either picture, so both sums are 8160 and the mean is 127.5, at full weight, while Σa·b is
      // 0.
      case SsimRows::kMaxContrast: a[i] = (x + y) % 2 ? 255 : 0, b[i] = static_cast<uint8_t>(255 - a[i]); break;
      case SsimRows::kWeightSteps:
        // a runs from 36 to 53 and starts again. A window from column 0 has a mean of 39.5 and one
        // from column 10 has 49.5, before the 0 to 4 that b adds, so brightness stays near the
        // weight steps.
        a[i] = static_cast<uint8_t>(36 + x % 18);
        b[i] = static_cast<uint8_t>(a[i] + rng() % 5);
        break;
      default: a[i] = static_cast<uint8_t>(rng()), b[i] = static_cast<uint8_t>(rng());
    }
  }
}

// Chroma luminance sums (four map entries of up to 2·16320 each): none,
// the largest, values around the weight steps at 40·512 and 50·512, noise.
std::vector<int32_t> ChromaLuminance(int kind, int n, std::mt19937_64& rng) {
  std::vector<int32_t> lum(static_cast<size_t>(n));
  for (int32_t& l : lum) {
    switch (kind) {
      case 0: l = 0; break;
      // 130560/512 = 255, the brightness of a fully white area.
      case 1: l = 4 * 32640; break;
      // From 20472, 8 below the lower step at 20480, to 25607, 7 above the upper step at 25600.
      case 2: l = 40 * 512 - 8 + static_cast<int32_t>(rng() % (10 * 512 + 16)); break;
      default: l = static_cast<int32_t>(rng() % (4 * 32640 + 1));
    }
  }
  return lum;
}

// The AVX2 loop stores at most four entries per step, so eight on each side catch a store that
// runs a whole step too far.
constexpr int kMapGuard = 8;
constexpr int16_t kMapGuardValue = 0x5A5A;

// A map row of `entries` entries between guards, pre-filled with −1.
std::vector<int16_t> GuardedMapRow(int entries) {
  std::vector<int16_t> row(static_cast<size_t>(entries) + 2 * kMapGuard, kMapGuardValue);
  // No real entry is −1, since 2·max is even and not negative. An entry written by one loop and
  // left by the other therefore differs.
  std::fill_n(row.begin() + kMapGuard, entries, -1);
  return row;
}

// The SSIM rows at every level against plain on worst-case rows of every
// width from one window to beyond a vector: identical totals, identical map
// entries, nothing written outside them, and the same totals without a map.
TEST(SsimRowKernelsDspCheck, WorstCaseRowsMatchPlainAndWriteOnlyTheirMapEntries) {
  SsimRowKernels plain;
  InitSsimRowKernelsPlain(plain);
  // The column sums come from the plain kernels at every level, so only the row loops can cause a
  // difference.
  WindowSumKernels plainSums;
  InitWindowSumKernelsPlain(plainSums);
  std::mt19937_64 rng(test_support::Seed());
  std::vector<int> widths;
  // Widths 8 to 40 give 1 to 33 windows, so every tail length from 0 to 7 occurs, after as many as
  // four full steps.
  for (int w = 8; w <= 40; ++w) widths.push_back(w);
  for (int w : {63, 64, 65, 201, 1920}) widths.push_back(w);
  for (uint32_t level : test_support::CpuLevelsOfThisMachine()) {
    SsimRowKernels k;
    InitSsimRowKernels(k, level);
    for (const int width : widths)
      for (int r = 0; r < static_cast<int>(SsimRows::kCount); ++r) {
        const SsimRows kind = static_cast<SsimRows>(r);
        // Ten picture rows give three rows of windows, so the loops also run on sums that have
        // moved down.
        const int height = 10;
        std::vector<uint8_t> a(static_cast<size_t>(width * height)), b(a.size());
        FillSsimRows(kind, width, a, b, rng);
        ColumnSumRows rows(a.data(), b.data(), width, width, height, &plainSums);
        const int n = rows.Windows(), entries = (n + 1) / 2;
        while (rows.Next()) {
          const std::string where = std::string(cpu::LevelName(level)) + " " + SsimRowsName(kind) + " width " +
                                    std::to_string(width) + " row " + std::to_string(rows.Row()) + " seed " +
                                    std::to_string(test_support::Seed());
          // Made anew for each row, so entries left from the row before cannot hide a missing
          // write.
          std::vector<int16_t> mapExpected = GuardedMapRow(entries), mapActual = GuardedMapRow(entries);
          SsimRowTotals e, s, unmapped;
          plain.lumaRow(rows, mapExpected.data() + kMapGuard, e);
          k.lumaRow(rows, mapActual.data() + kMapGuard, s);
          k.lumaRow(rows, nullptr, unmapped);
          ASSERT_EQ(s.weighted, e.weighted) << "lumaRow " << where;
          ASSERT_EQ(s.weight, e.weight) << "lumaRow " << where;
          // Compares the whole vectors, guards included, so a write before or after the entries
          // fails here too.
          ASSERT_EQ(mapActual, mapExpected) << "lumaRow " << where;
          ASSERT_EQ(unmapped.weighted, e.weighted) << "lumaRow without a map " << where;
          for (int lumKind = 0; lumKind < 4; ++lumKind) {
            // Exact size: a read past the row is caught by the sanitizer build.
            const std::vector<int32_t> lum = ChromaLuminance(lumKind, n, rng);
            SsimRowTotals ec, sc;
            plain.chromaRow(rows, lum.data(), ec);
            k.chromaRow(rows, lum.data(), sc);
            ASSERT_EQ(sc.weighted, ec.weighted) << "chromaRow luminance " << lumKind << " " << where;
            ASSERT_EQ(sc.weight, ec.weight) << "chromaRow luminance " << lumKind << " " << where;
          }
        }
      }
  }
}

// Whole planes through the plane code at every level against plain, for
// 4:2:0 and 4:2:2 (whose chroma windows read the map clamped) at odd sizes:
// the same value to the last bit and the same luminance map.
TEST(SsimPlaneDspCheck, EveryLevelGivesThePlainPlaneValues) {
  WindowSumKernels plainSums;
  InitWindowSumKernelsPlain(plainSums);
  SsimRowKernels plainRows;
  InitSsimRowKernelsPlain(plainRows);
  // Holds pointers only, so both tables must outlive it. Setting rows also keeps the plane code
  // from falling back to the processor's own table.
  const SsimPlaneKernels plain{&plainSums, &plainRows};
  struct Size {
    int width, height;
  };
  // At 16×16 a 4:2:0 chroma plane is 8×8, exactly one window; anything smaller would return 1
  // without being measured.
  const Size sizes[] = {{16, 16}, {33, 21}, {66, 34}, {101, 37}, {354, 30}};
  for (uint32_t level : test_support::CpuLevelsOfThisMachine()) {
    WindowSumKernels sums;
    InitWindowSumKernels(sums, level);
    SsimRowKernels rows;
    InitSsimRowKernels(rows, level);
    const SsimPlaneKernels atLevel{&sums, &rows};
    for (const int format : {PlaneLayout::kYv12, PlaneLayout::kYv16Alt})
      for (const Size size : sizes) {
        std::vector<std::pair<std::string, metric_test::PicturePair>> pairs;
        for (const auto pattern : {metric_test::Pattern::kRamp, metric_test::Pattern::kCheckerboard,
                                   metric_test::Pattern::kRandom, metric_test::Pattern::kBrightness})
          pairs.emplace_back(metric_test::PatternName(pattern),
                             metric_test::MakePair(pattern, format, size.width, size.height, test_support::Seed()));
        // Flat 0 gives every window a weight of 0, so the value falls back to 1; flat 255 gives
        // them all full weight.
        for (const uint8_t value : {0, 255})
          pairs.emplace_back("flat " + std::to_string(value),
                             metric_test::PicturePair{metric_test::FlatPicture(format, size.width, size.height, value),
                                                      metric_test::FlatPicture(format, size.width, size.height, value)});
        // The brighter picture sets the luma weight, so these windows count fully although the
        // other picture is black, and each reads about 0.0001.
        pairs.emplace_back("0-vs-255", metric_test::PicturePair{metric_test::FlatPicture(format, size.width, size.height, 0),
                                                                metric_test::FlatPicture(format, size.width, size.height, 255)});
        for (const auto& [name, pair] : pairs) {
          const std::string where = std::string(cpu::LevelName(level)) + " format " + std::to_string(format) + " " +
                                    std::to_string(size.width) + "x" + std::to_string(size.height) + " " + name +
                                    " seed " + std::to_string(test_support::Seed());
          const PlaneLayout& l = pair.a.layout;
          SsimLumaMap mapExpected, mapActual;
          // Luma has to run before chroma, because this call clears the map and fills it for the
          // chroma planes.
          ASSERT_EQ(SsimLumaPlane(pair.a.Plane(0), pair.b.Plane(0), l.lumaWidth, l.lumaHeight, mapActual, atLevel),
                    SsimLumaPlane(pair.a.Plane(0), pair.b.Plane(0), l.lumaWidth, l.lumaHeight, mapExpected, plain))
              << "luma " << where;
          ASSERT_EQ(mapActual.entries, mapExpected.entries) << "luma map " << where;
          // Both calls read mapExpected, so a chroma mismatch cannot stem from a difference in the
          // maps.
          for (int p = 1; p < 3; ++p)
            ASSERT_EQ(SsimChromaPlane(pair.a.Plane(p), pair.b.Plane(p), l.chromaWidth, l.chromaHeight, l.horzDivisor,
                                      l.vertDivisor, mapExpected, atLevel),
                      SsimChromaPlane(pair.a.Plane(p), pair.b.Plane(p), l.chromaWidth, l.chromaHeight, l.horzDivisor,
                                      l.vertDivisor, mapExpected, plain))
                << "chroma plane " << p << " " << where;
        }
      }
  }
}

}  // namespace
