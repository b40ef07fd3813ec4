// Every row kernel × converter level × CPU level the machine has, against
// its plain twin, on random and worst-case rows of many widths and pointer
// offsets. Each destination row sits between guard bytes and is run twice,
// pre-filled with two different values: a byte inside the row that keeps its
// pre-fill in both runs was never written, and a guard byte that changes was
// written outside the row.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "mpeg4dec/colorconv/color_converter.h"
#include "mpeg4dec/colorconv/kernels/row_kernels.h"
#include "mpeg4dec/colorconv/kernels/yuv_to_rgb_pixel.h"
#include "mpeg4dec/colorconv/tests/kernel_tables.h"
#include "tests/support/test_seed.h"

namespace {

using colorconv_test::KernelTablesOfThisMachine;

// Bytes on each side of a destination row. A stray write is noticed only if it lands within them,
// so the guard has to be at least as wide as the overrun it is to catch.
constexpr int kGuard = 32;
// The two values differ in every bit, so no result byte can equal both fills.
constexpr uint8_t kFills[2] = {0x5A, 0xA5};

// Widths 1 to 80 leave every possible tail after blocks of 16, 32 or 64 samples; the larger ones
// are common picture widths.
std::vector<int> Widths() {
  std::vector<int> widths;
  for (int w = 1; w <= 80; ++w) widths.push_back(w);
  for (int w : {100, 176, 352, 640, 720, 1280, 1920}) widths.push_back(w);
  return widths;
}

// kCount is no pattern but their number: the tests pick a pattern by taking width plus offset
// modulo it. A new pattern goes before kCount and needs its name at the same position in
// PatternName.
enum class Pattern { kRandom, kBlack, kWhite, kExtremes, kCount };

const char* PatternName(Pattern p) {
  static const char* names[] = {"random", "zero", "max", "extremes"};
  return names[static_cast<int>(p)];
}

// The constant patterns draw nothing from `rng`, the others one number per sample. kExtremes gives
// 255 about half the time; otherwise the index decides, with 16 at 0, 3, 6 and so on and 0
// elsewhere.
uint8_t Sample(Pattern p, int i, std::mt19937_64& rng) {
  switch (p) {
    case Pattern::kBlack: return 0;
    case Pattern::kWhite: return 255;
    // 0 and 255 in every mix across Y, U and V: every clamp of every channel.
    case Pattern::kExtremes: return (rng() & 1) ? 255 : (i % 3 == 0 ? 16 : 0);
    default: return static_cast<uint8_t>(rng());
  }
}

// Bytes at `offset` from the start of a buffer that ends right after them,
// so a read past the last one is caught by the sanitizer build.
struct SourceRow {
  // `offset` shifts the row against the start of the allocation, which varies the pointer
  // alignment a kernel sees. The bytes before the row stay zero.
  std::vector<uint8_t> buffer;
  int offset;
  SourceRow(int length, int offset, Pattern p, std::mt19937_64& rng)
      : buffer(static_cast<size_t>(offset + length)), offset(offset) {
    for (int i = 0; i < length; ++i) buffer[static_cast<size_t>(offset + i)] = Sample(p, i, rng);
  }
  const uint8_t* data() const { return buffer.data() + offset; }
};

// The buffer holds 32 guard bytes, `offset` more bytes, the row itself and 32 guard bytes again.
// The offset bytes are checked like the guard, so a write just before a shifted row is noticed
// too.
struct GuardedRow {
  std::vector<uint8_t> buffer;
  int offset, length;
  GuardedRow(int length, int offset, uint8_t fill)
      : buffer(static_cast<size_t>(kGuard + offset + length + kGuard), fill), offset(offset), length(length) {}
  uint8_t* data() { return buffer.data() + kGuard + offset; }
  const uint8_t* row() const { return buffer.data() + kGuard + offset; }
};

// Runs `call(dst)` on rows pre-filled with each fill; returns a failure
// text, or "" when both runs wrote the same whole row and nothing else.
template <typename Call>
std::string CheckAgainstPlain(int length, int offset, Call call, Call plainCall) {
  // The plain kernel runs once, on a row with the same length and offset, and its bytes are the
  // expected ones for both runs of `call`. Both callables must therefore read the same source
  // rows.
  std::vector<uint8_t> expected(static_cast<size_t>(length));
  GuardedRow reference(length, offset, kFills[0]);
  plainCall(reference.data());
  std::memcpy(expected.data(), reference.row(), expected.size());
  std::vector<bool> kept(static_cast<size_t>(length), true);
  // A byte the kernel skips holds 0x5A in the first run and 0xA5 in the second, so it cannot match
  // the expected byte in both. With one fill, a skipped byte whose right value happened to be the
  // fill would go unnoticed.
  for (uint8_t fill : kFills) {
    GuardedRow out(length, offset, fill);
    call(out.data());
    for (size_t i = 0; i < out.buffer.size(); ++i) {
      // Position relative to the row start, converted to a signed type first because it is
      // negative in front of the row. With offset 3, index 35 is position 0 and index 34 is
      // position -1.
      const long pos = static_cast<long>(i) - kGuard - offset;
      if (pos < 0 || pos >= length) {
        if (out.buffer[i] != fill) return "wrote guard byte at " + std::to_string(pos);
        continue;
      }
      if (out.buffer[i] != expected[static_cast<size_t>(pos)])
        return "byte " + std::to_string(pos) + " differs from plain";
      if (out.buffer[i] != fill) kept[static_cast<size_t>(pos)] = false;
    }
  }
  for (int i = 0; i < length; ++i)
    if (kept[static_cast<size_t>(i)]) return "byte " + std::to_string(i) + " of the row was never written";
  return "";
}

// The planar types Yv12 and I420 are left out: these tests check a single destination row of width
// * BytesPerPixel bytes.
const ConverterOutputType kRowTypes[] = {ConverterOutputType::Uyvy,  ConverterOutputType::Yuy2,
                                         ConverterOutputType::Rgb32, ConverterOutputType::Rgb24,
                                         ConverterOutputType::Rgb565, ConverterOutputType::Rgb555};

const char* TypeName(ConverterOutputType t) {
  // Indexed by the enum value, so the order must follow ConverterOutputType and the planar names
  // have to stay in, though kRowTypes skips them.
  static const char* names[] = {"uyvy", "yuy2", "yv12", "i420", "rgb32", "rgb24", "rgb565", "rgb555"};
  return names[static_cast<int>(t)];
}

TEST(ColorConvDspCheck, OneRowKernelsWriteThePlainBytesOverTheWholeRow) {
  ColorConvKernels plain;
  InitColorConvKernelsPlain(plain);
  // The seed is printed with each failure, so the same rows can be made again. All rows come from
  // one generator, so changing the widths, offsets or loop order changes the data of every later
  // case.
  std::mt19937_64 rng(test_support::Seed());
  for (const auto& table : KernelTablesOfThisMachine()) {
    for (int level = 0; level < kConverterCpuLevels; ++level) {
      for (ConverterOutputType type : kRowTypes) {
        const YuvRowKernel kernel = table.kernels.yuvRow[level][static_cast<int>(type)];
        // The reference is the plain kernel of the same converter level and type, so levels may
        // round differently from each other without failing here.
        const YuvRowKernel reference = plain.yuvRow[level][static_cast<int>(type)];
        for (int width : Widths()) {
          // A one-pixel row has no chroma sample; the converter never passes it.
          if (width < 2) continue;
          for (int offset = 0; offset < 16; ++offset) {
            // Sixteen offsets per width go through all four patterns four times. Width 17 with
            // offset 3 gives 20 % 4 = 0, the random pattern.
            const Pattern p = static_cast<Pattern>((width + offset) % static_cast<int>(Pattern::kCount));
            // The chroma rows hold width / 2 samples, rounded down: a 17-pixel row has 8, so its
            // last pixel has no chroma sample of its own. The factors 5 and 3 give the planes
            // different alignments; at offset 3, U starts at 15 and V at 9.
            const SourceRow y(width, offset, p, rng), u(width / 2, (offset * 5) % 16, p, rng),
                v(width / 2, (offset * 3) % 16, p, rng);
            // Binds a kernel to the current rows and leaves only the destination open. The inner
            // lambda outlives the parameter `k` and so must copy it, while the rows and width are
            // still in scope when it runs and can be captured by reference.
            auto call = [&](YuvRowKernel k) {
              return [&, k](uint8_t* dst) {
                const YuvRowArgs args{y.data(), u.data(), v.data(), dst, width};
                k(&args);
              };
            };
            const std::string failure =
                CheckAgainstPlain(width * BytesPerPixel(type), offset, call(kernel), call(reference));
            ASSERT_EQ(failure, "") << "yuvRow " << TypeName(type) << " level " << level << " " << table.name
                                   << " width " << width << " offset " << offset << " " << PatternName(p)
                                   << " seed " << test_support::Seed();
          }
        }
      }
    }
  }
}

TEST(ColorConvDspCheck, PlaneAveragesWriteThePlainBytesOverTheWholeRow) {
  ColorConvKernels plain;
  InitColorConvKernelsPlain(plain);
  std::mt19937_64 rng(test_support::Seed());
  for (const auto& table : KernelTablesOfThisMachine()) {
    // The loop goes one step past the converter levels; that extra entry stands for
    // planeRowAvg2Unaligned, which is a single kernel and not an array by level.
    for (int entry = 0; entry <= kConverterCpuLevels; ++entry) {
      const bool unaligned = entry == kConverterCpuLevels;
      const PlaneRowAvg2Kernel kernel = unaligned ? table.kernels.planeRowAvg2Unaligned : table.kernels.planeRowAvg2[entry];
      const PlaneRowAvg2Kernel reference = unaligned ? plain.planeRowAvg2Unaligned : plain.planeRowAvg2[entry];
      for (int length : Widths()) {
        for (int offset = 0; offset < 16; ++offset) {
          const Pattern p = static_cast<Pattern>((length + offset) % static_cast<int>(Pattern::kCount));
          // Row `b` is random whatever the pattern, so the constant patterns still average against
          // changing values instead of giving one constant row.
          const SourceRow a(length, offset, p, rng), b(length, (offset * 7) % 16, Pattern::kRandom, rng);
          auto call = [&](PlaneRowAvg2Kernel k) {
            return [&, k](uint8_t* dst) {
              const PlaneRowAvg2Args args{a.data(), b.data(), dst, length};
              k(&args);
            };
          };
          const std::string failure = CheckAgainstPlain(length, offset, call(kernel), call(reference));
          ASSERT_EQ(failure, "") << (unaligned ? "planeRowAvg2Unaligned" : "planeRowAvg2") << " level "
                                 << (unaligned ? 2 : entry) << " " << table.name << " length " << length
                                 << " offset " << offset << " " << PatternName(p) << " seed " << test_support::Seed();
        }
      }
    }
  }
}

// The filtering row kernels: `rows` source rows per plane, handed to the
// kernel by `run(kernels, level, type, y, u, v, dst, width)`.
enum class RowFamily { Avg2, Interp4, Chroma6 };

const char* FamilyName(RowFamily f) {
  static const char* names[] = {"yuvRowAvg2", "yuvRowInterp4", "yuvRowChroma6"};
  return names[static_cast<int>(f)];
}

// Packs the row pointers into the argument struct of the chosen family. The vectors must hold at
// least as many pointers as that family reads: two per plane for Avg2, four for Interp4, and one
// luma and six chroma rows for Chroma6. `weights` is used by Chroma6 alone.
void RunFilteredRow(const ColorConvKernels& k, RowFamily family, int level, ConverterOutputType type,
                    const std::vector<const uint8_t*>& y, const std::vector<const uint8_t*>& u,
                    const std::vector<const uint8_t*>& v, const Chroma6Weights* weights, uint8_t* dst, int width) {
  const int t = static_cast<int>(type);
  switch (family) {
    case RowFamily::Avg2: {
      const YuvRowAvg2Args a{y[0], y[1], u[0], u[1], v[0], v[1], dst, width};
      return k.yuvRowAvg2[level][t](&a);
    }
    case RowFamily::Interp4: {
      const YuvRowInterp4Args a{{y[0], y[1], y[2], y[3]}, {u[0], u[1], u[2], u[3]}, {v[0], v[1], v[2], v[3]}, dst, width};
      return k.yuvRowInterp4[level][t](&a);
    }
    case RowFamily::Chroma6: {
      // The braces fill the struct by position: here the chroma rows come first and the single
      // luma row after them, unlike in the other two families.
      const YuvRowChroma6Args a{{u[0], u[1], u[2], u[3], u[4], u[5]}, {v[0], v[1], v[2], v[3], v[4], v[5]}, y[0],
                                weights, dst, width};
      return k.yuvRowChroma6[level][t](&a);
    }
  }
}

class FilteredRowKernels : public testing::TestWithParam<RowFamily> {};

TEST_P(FilteredRowKernels, WriteThePlainBytesOverTheWholeRow) {
  const RowFamily family = GetParam();
  // These counts must agree with what RunFilteredRow indexes; a smaller number would make it read
  // past the end of the pointer vectors.
  const int lumaRows = family == RowFamily::Avg2 ? 2 : family == RowFamily::Interp4 ? 4 : 1;
  const int chromaRows = family == RowFamily::Avg2 ? 2 : family == RowFamily::Interp4 ? 4 : 6;
  const Chroma6Weights* const tables[] = {&Chroma6WeightsFrame, &Chroma6WeightsFieldA, &Chroma6WeightsFieldB};
  ColorConvKernels plain;
  InitColorConvKernelsPlain(plain);
  std::mt19937_64 rng(test_support::Seed());
  for (const auto& table : KernelTablesOfThisMachine()) {
    for (int level = 0; level < kConverterCpuLevels; ++level) {
      for (ConverterOutputType type : kRowTypes) {
        for (int width : Widths()) {
          if (width < 2) continue;
          // The offsets are 0, 3, 6, 9, 12 and 15. As 3 and 4 have no common factor, these six
          // still bring every pattern up at each width.
          for (int offset = 0; offset < 16; offset += 3) {
            const Pattern p = static_cast<Pattern>((width + offset) % static_cast<int>(Pattern::kCount));
            std::vector<SourceRow> ys, us, vs;
            // Rows of one plane start at successive offsets, so they are aligned differently from
            // each other: at offset 15 the luma rows start at 15, 0, 1 and 2.
            for (int r = 0; r < lumaRows; ++r) ys.emplace_back(width, (offset + r) % 16, p, rng);
            for (int r = 0; r < chromaRows; ++r) {
              us.emplace_back(width / 2, (offset * 5 + r) % 16, p, rng);
              vs.emplace_back(width / 2, (offset * 3 + r) % 16, p, rng);
            }
            // The pointers lead into the buffers of ys, us and vs, which have to stay alive until
            // both kernels have run.
            auto pointers = [](const std::vector<SourceRow>& rows) {
              std::vector<const uint8_t*> out;
              for (const auto& r : rows) out.push_back(r.data());
              return out;
            };
            const auto y = pointers(ys), u = pointers(us), v = pointers(vs);
            // The width picks the weight table, so the three tables take turns: width 50 gives 50
            // % 3 = 2, the third one. The other families get the pointer too but do not read it.
            const Chroma6Weights* weights = tables[static_cast<size_t>(width) % 3];
            auto call = [&](const ColorConvKernels* k) {
              return [&, k](uint8_t* dst) { RunFilteredRow(*k, family, level, type, y, u, v, weights, dst, width); };
            };
            const std::string failure =
                CheckAgainstPlain(width * BytesPerPixel(type), offset, call(&table.kernels), call(&plain));
            ASSERT_EQ(failure, "") << FamilyName(family) << " " << TypeName(type) << " level " << level << " "
                                   << table.name << " width " << width << " offset " << offset << " "
                                   << PatternName(p) << " seed " << test_support::Seed();
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Families, FilteredRowKernels,
                         testing::Values(RowFamily::Avg2, RowFamily::Interp4, RowFamily::Chroma6),
                         [](const testing::TestParamInfo<RowFamily>& i) { return std::string(FamilyName(i.param)); });

TEST(ColorConvDspCheck, PlaneFourTapFiltersWriteThePlainBytesOverTheWholeRow) {
  ColorConvKernels plain;
  InitColorConvKernelsPlain(plain);
  std::mt19937_64 rng(test_support::Seed());
  for (const auto& table : KernelTablesOfThisMachine()) {
    for (int level = 0; level < kConverterCpuLevels; ++level) {
      for (int length : Widths()) {
        for (int offset = 0; offset < 16; ++offset) {
          const Pattern p = static_cast<Pattern>((length + offset) % static_cast<int>(Pattern::kCount));
          // Patterned rows 0 and 2 alternate with random rows 1 and 3, so even the constant
          // patterns give the filter changing input.
          const SourceRow r0(length, offset, p, rng), r1(length, (offset * 7) % 16, Pattern::kRandom, rng),
              r2(length, (offset * 3) % 16, p, rng), r3(length, (offset * 5) % 16, Pattern::kRandom, rng);
          auto call = [&](PlaneRowInterp4Kernel k) {
            return [&, k](uint8_t* dst) {
              const PlaneRowInterp4Args args{{r0.data(), r1.data(), r2.data(), r3.data()}, dst, length};
              k(&args);
            };
          };
          const std::string failure =
              CheckAgainstPlain(length, offset, call(table.kernels.planeRowInterp4[level]),
                                call(plain.planeRowInterp4[level]));
          ASSERT_EQ(failure, "") << "planeRowInterp4 level " << level << " " << table.name << " length " << length
                                 << " offset " << offset << " " << PatternName(p) << " seed " << test_support::Seed();
        }
      }
    }
  }
}

// Flags, kept field and direction of each whole-picture run: every slot a
// packed or RGB picture can reach.
struct PictureRun {
  uint32_t flags;
  int keptField;
  bool bottomUp;
};

// The first twelve entries come in pairs, the same flags top-down and then bottom-up; the last two
// run in one direction each. Kept field 1 appears only with 0x04.
const PictureRun kPictureRuns[] = {
    {0, 0, false},    {0, 0, true},    {0x02, 0, false}, {0x02, 0, true}, {0x04, 0, false}, {0x04, 0, true},
    {0x04, 1, false}, {0x04, 1, true}, {0x08, 0, false}, {0x08, 0, true}, {0x09, 0, false}, {0x09, 0, true},
    {0x01, 0, false}, {0x11, 0, true},
};

// Whole pictures through the converter with each table, top-down and
// bottom-up, for every slot the flags reach, against the plain table: the
// drivers hand every kernel the same rows whatever the CPU level.
TEST(ColorConvDspCheck, ConverterGivesThePlainPictureAtEveryLevelAndDirection) {
  ColorConvKernels plain;
  InitColorConvKernelsPlain(plain);
  std::mt19937_64 rng(test_support::Seed());
  // Neither size is a round number of blocks: 98 is 6 * 16 + 2 and 22 is 5 * 4 + 2. The chroma
  // planes are 49 x 11, odd both ways, so row tails and leftover rows are covered.
  const int width = 98, height = 22;
  std::vector<uint8_t> y(width * height), u(width / 2 * height / 2), v(u.size());
  for (auto* plane : {&y, &u, &v})
    for (auto& s : *plane) s = static_cast<uint8_t>(rng());
  for (const auto& table : KernelTablesOfThisMachine()) {
    for (ConverterOutputType type : kRowTypes) {
      for (int level = 0; level < kConverterCpuLevels; ++level) {
        for (const auto& [flags, keptField, bottomUp] : kPictureRuns) {
          const int rowBytes = width * BytesPerPixel(type);
          // Both pictures start with the same fill, so bytes that neither run writes compare
          // equal, while a byte written by only one of them differs unless it is 0x5A.
          std::vector<uint8_t> expected(static_cast<size_t>(rowBytes * height), 0x5A), actual(expected);
          // Both pictures go through the same body, so the two runs differ in nothing but the
          // kernel table and the destination buffer.
          for (auto [kernels, out] : {std::pair<const ColorConvKernels*, std::vector<uint8_t>*>{&plain, &expected}, {&table.kernels, &actual}}) {
            ColorConverter converter(kernels);
            ASSERT_TRUE(converter.Configure(ChromaLayout::Chroma420, type, static_cast<ConverterCpuLevel>(level)));
            ColorConvertJob job;
            job.srcY = y.data(), job.srcU = u.data(), job.srcV = v.data();
            job.width = width, job.height = height;
            job.srcYStride = width, job.srcUStride = job.srcVStride = width / 2;
            // For bottom-up output the job points at the last row and the stride is negative. At 4
            // bytes per pixel a row is 392 bytes, so dst starts at 21 * 392 = 8232 and dstStride
            // is -392.
            job.dst = out->data() + (bottomUp ? (height - 1) * rowBytes : 0);
            job.dstStride = bottomUp ? -rowBytes : rowBytes;
            job.flags = flags, job.keptField = keptField;
            converter.Convert(job);
          }
          ASSERT_EQ(actual, expected) << TypeName(type) << " level " << level << " " << table.name
                                      << (bottomUp ? " bottom-up" : " top-down") << " flags " << flags
                                      << " kept field " << keptField;
        }
      }
    }
  }
}

}  // namespace
