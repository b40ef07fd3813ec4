// The decoder's block kernels, plain members against their SSE2 twins, on
// the same blocks in the same run: IDCT (both families, with libavcodec's
// simple IDCT at its own best CPU level for scale), dequantisation,
// PredictBlock16x16, PredictQuarterPel, AddResidualMacroblock, the B-VOP
// averages and the overlapped block. Prints the SSE2 speed-up of each
// kernel at the end, and the cost of one global-motion macroblock (luma and
// both chroma kernels, plain only) for 0 to 4 warping points.

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/avdct.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include <array>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "mpeg4dec/engine/dsp/block_add.h"
#include "mpeg4dec/engine/dsp/dequant.h"
#include "mpeg4dec/engine/dsp/gmc_kernels.h"
#include "mpeg4dec/engine/dsp/half_sample.h"
#include "mpeg4dec/engine/dsp/idct.h"
#include "mpeg4dec/engine/dsp/overlapped_block.h"
#include "mpeg4dec/engine/dsp/quarter_sample.h"

namespace {

using namespace mpeg4dec;

// Times each kernel on inputs built before its timed loop from fixed-seed generators, so a plain
// kernel and its SSE2 twin, passed as template arguments to one shared body, see identical data.
// The inputs come from a table of coefficient blocks, a synthetic reference picture or random
// arrays. The names given at registration tie the parts together: the reporter stores a time under
// each name as runs finish and looks the same names up for the closing tables. The main function
// must therefore run the benchmarks before it asks for those tables.
struct alignas(16) Block {
  std::array<int16_t, 64> v{};
};

// Blocks as a decoder meets them: mostly a DC and a few low coefficients,
// some dense.
const std::vector<Block>& CoefficientBlocks() {
  // Built once, on the first call, and shared after that. The benchmarks fetch the table ahead of
  // their timed loops, so its construction is not measured.
  static const std::vector<Block> blocks = [] {
    std::mt19937 rng(11);
    // The size is a power of two so that callers can wrap their index with `& 1023` instead of a
    // division.
    std::vector<Block> out(1024);
    for (size_t i = 0; i < out.size(); ++i) {
      Block& b = out[i];
      b.v[0] = static_cast<int16_t>(rng() % 2048);
      // Every eighth block, 128 of the 1024, gets all 64 coefficients. The others get 0 to 5 draws
      // at positions 0 to 19, and since positions can repeat, a block may end up with fewer.
      const int coefficients = i % 8 == 0 ? 64 : static_cast<int>(rng() % 6);
      // The draw is cast to int before 200 is taken off, as the generator's unsigned type would
      // wrap: 0 becomes -200 and 400 becomes 200. Position 0 can be drawn too, and a dense block
      // starts there, so the value set above may be replaced.
      for (int n = 0; n < coefficients; ++n)
        b.v[static_cast<size_t>(i % 8 == 0 ? n : rng() % 20)] = static_cast<int16_t>(static_cast<int>(rng() % 401) - 200);
    }
    return out;
  }();
  return blocks;
}

// Transform and Store are timed as one item, so the figure covers the way from coefficients to
// pixels. Each registration must pair two functions of the same family and the same instruction
// set.
template <void (*Transform)(int16_t*), void (*Store)(const int16_t*, uint8_t*, ptrdiff_t)>
void Idct(benchmark::State& state) {
  const auto& blocks = CoefficientBlocks();
  Block work;
  uint8_t pixels[64];
  size_t i = 0;
  for (auto _ : state) {
    // The transform works in place, so each turn needs a fresh copy or it would feed on its own
    // output. The copy is timed, but it costs both variants the same.
    work = blocks[i++ & 1023];
    Transform(work.v.data());
    Store(work.v.data(), pixels, 8);
    // Marks the pixels as used; otherwise the compiler could drop work whose result nobody reads.
    benchmark::DoNotOptimize(pixels);
  }
  state.SetItemsProcessed(state.iterations());
}

// libavcodec's simple IDCT (int16 output, no store) at its default CPU level.
void IdctLibavcodecSimple(benchmark::State& state) {
  AVDCT* dct = avcodec_dct_alloc();
  // The order matters: the algorithm has to be chosen before avcodec_dct_init, which picks the
  // function pointers from it. A failure at any step stops the chain.
  if (!dct || av_opt_set_int(dct, "idct", FF_IDCT_SIMPLE, 0) < 0 || avcodec_dct_init(dct) < 0) {
    // The run is marked as failed, so the reporter stores no time for it and the rows that compare
    // against libavcodec are left out.
    state.SkipWithError("libavcodec refused the simple IDCT");
    // av_free accepts null, so this path also serves a failed allocation.
    av_free(dct);
    return;
  }
  const auto& blocks = CoefficientBlocks();
  Block work;
  size_t i = 0;
  for (auto _ : state) {
    work = blocks[i++ & 1023];
    dct->idct(work.v.data());
    benchmark::DoNotOptimize(work);
  }
  state.SetItemsProcessed(state.iterations());
  av_free(dct);
}

template <void (*Dequant)(int16_t*, const int16_t*, int32_t, const uint8_t*)>
void DequantInter(benchmark::State& state) {
  const auto& blocks = CoefficientBlocks();
  alignas(16) uint8_t matrix[64];
  // Integer division raises the weight by one every two entries, from 16 at i = 0 and 1 to 47 at i
  // = 63.
  for (int i = 0; i < 64; ++i) matrix[i] = static_cast<uint8_t>(16 + i / 2);
  Block out;
  size_t i = 0;
  for (auto _ : state) {
    // The third argument runs from 1 to 31 and is never 0. As 31 and 1024 share no factor, the
    // pairing of block and value repeats only after 31744 turns. The source is const, so no copy
    // is needed here.
    Dequant(out.v.data(), blocks[i & 1023].v.data(), static_cast<int32_t>(i % 31 + 1), matrix);
    ++i;
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}

// A CIF luma reference inside its margins, with bounds widened by 32.
struct CifReference {
  // The stride is 352 + 96 = 448 and the plane has 288 + 96 = 384 rows. The margin is 16 samples
  // wider than the 32 by which the bounds exceed the picture.
  static constexpr int kWidth = 352, kHeight = 288, kMargin = 48, kStride = kWidth + 2 * kMargin;
  std::vector<uint8_t> plane = std::vector<uint8_t>(static_cast<size_t>(kStride) * (kHeight + 2 * kMargin));
  ReferenceBounds bounds{-32, -32, kWidth + 32, kHeight + 32};
  CifReference() {
    std::mt19937 rng(5);
    // A ramp with noise on top: i = 200 gives 280 % 220 = 60, plus 0 to 19. The largest value is
    // 219 + 19 = 238, so the cast loses nothing. The margins are filled in the same way.
    for (size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<uint8_t>((i * 7 / 5) % 220 + rng() % 20);
  }
  // Points at picture position (0, 0), 48 * 448 + 48 = 21552 bytes into the plane, so small
  // negative coordinates land in the margin.
  const uint8_t* Origin() const { return plane.data() + kMargin * kStride + kMargin; }
};

// Predictions at positions covering every interpolation: `Scale` positions
// per sample (2 for half-sample kernels, 4 for quarter-sample ones).
template <void (*Predict)(uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, int32_t, const ReferenceBounds*,
                          ptrdiff_t),
          int Scale>
void PredictBlock16x16(benchmark::State& state) {
  const CifReference ref;
  std::mt19937 rng(5);
  std::vector<std::pair<int, int>> positions(256);
  // With Scale 2, px runs from 0 to 699, up to 349.5 samples. A 16-wide block there passes the
  // right edge at 352 but stays inside the bounds at 384. Both scales cover the same picture area.
  for (auto& [px, py] : positions)
    px = static_cast<int>(rng() % (350 * Scale)), py = static_cast<int>(rng() % (280 * Scale));
  alignas(16) uint8_t dst[256];
  size_t i = 0;
  for (auto _ : state) {
    const auto [px, py] = positions[i & 255];
    // The flag alternates with i, and as the table has an even number of entries, a given position
    // always meets the same flag.
    Predict(dst, ref.Origin(), 16, px, py, static_cast<int32_t>(i & 1), &ref.bounds, CifReference::kStride);
    ++i;
    benchmark::DoNotOptimize(dst);
  }
  state.SetItemsProcessed(state.iterations());
}

// One B macroblock's luma: the two predictions averaged, with or without
// the residual.
template <void (*Average)(uint8_t*, ptrdiff_t, const uint8_t*, const uint8_t*, ptrdiff_t)>
void AverageMacroblock(benchmark::State& state) {
  alignas(16) uint8_t a[256], b[256];
  std::mt19937 rng(3);
  for (int i = 0; i < 256; ++i) a[i] = static_cast<uint8_t>(rng()), b[i] = static_cast<uint8_t>(rng());
  // The destination has a pitch of 64 against 16 for the sources, so rows are written apart as in
  // a picture.
  std::vector<uint8_t> dst(64 * 16);
  for (auto _ : state) {
    Average(dst.data(), 64, a, b, 16);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

template <void (*AverageAdd)(uint8_t*, ptrdiff_t, const uint8_t*, const uint8_t*, const int16_t*, ptrdiff_t)>
void AverageAddMacroblock(benchmark::State& state) {
  alignas(16) uint8_t a[256], b[256];
  alignas(16) int16_t residual[256];
  std::mt19937 rng(3);
  // Residuals run from -40 to 40. An average of 250 plus 40 passes 255 and 10 minus 40 falls below
  // 0, so the inputs include sums outside the 8-bit range.
  for (int i = 0; i < 256; ++i)
    a[i] = static_cast<uint8_t>(rng()), b[i] = static_cast<uint8_t>(rng()),
    residual[i] = static_cast<int16_t>(static_cast<int>(rng() % 81) - 40);
  std::vector<uint8_t> dst(64 * 16);
  for (auto _ : state) {
    AverageAdd(dst.data(), 64, a, b, residual, 16);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

// Overlapped 8x8 blocks with five scattered half-sample vectors each.
template <void (*Obmc)(uint8_t*, ptrdiff_t, const ObmcSource*, ptrdiff_t)>
void ObmcBlock(benchmark::State& state) {
  const CifReference ref;
  std::mt19937 rng(7);
  std::vector<std::array<ObmcSource, kObmcSources>> blocks(256);
  // The sources are located ahead of the loop, so that step is not in the figure. The kernel gets
  // only these sources and the stride, so ref must outlive the loop.
  for (auto& sources : blocks)
    for (ObmcSource& s : sources)
      s = LocateObmcSource(ref.Origin(), CifReference::kStride, static_cast<int>(rng() % 700),
                           static_cast<int>(rng() % 560), &ref.bounds);
  alignas(16) uint8_t dst[128];
  size_t i = 0;
  for (auto _ : state) {
    Obmc(dst, 16, blocks[i++ & 255].data(), CifReference::kStride);
    benchmark::DoNotOptimize(dst);
  }
  state.SetItemsProcessed(state.iterations());
}

template <void (*Add)(uint8_t*, uint8_t*, uint8_t*, const uint8_t*, const int16_t*, const uint8_t*, const int16_t*,
                      const uint8_t*, const int16_t*, ptrdiff_t, ptrdiff_t)>
void AddResidual(benchmark::State& state) {
  // One macroblock in a row: 256 luma samples, then 64 for U from offset 256 and 64 for V from
  // offset 320. The residual has the same layout.
  alignas(16) uint8_t pred[384];
  alignas(16) int16_t residual[384];
  std::mt19937 rng(3);
  // The cast makes the remainder signed before 40 is taken off, which gives -40 to 40.
  for (int i = 0; i < 384; ++i) pred[i] = static_cast<uint8_t>(rng()), residual[i] = static_cast<int16_t>(rng() % 81) - 40;
  std::vector<uint8_t> y(64 * 16), u(32 * 8), v(32 * 8);
  for (auto _ : state) {
    Add(y.data(), u.data(), v.data(), pred, residual, pred + 256, residual + 256, pred + 320, residual + 320, 64, 32);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

// A CIF S-VOP's warp as XviD writes it (accuracy 1/16, a slow zoom and
// pan), with a mild perspective for the four-point kernels.
GmcParameters CifWarp(int points) {
  GmcParameters g;
  // The one field that differs between the five global-motion benchmarks; the rest of the warp is
  // the same for each.
  g.points = points;
  g.s = 16;
  g.r = 1;
  g.width = CifReference::kWidth;
  g.height = CifReference::kHeight;
  g.halfWidth = g.width / 2;
  g.halfHeight = g.height / 2;
  // 512 is the next power of two above both 352 and 288.
  g.widthPow2 = 512;
  g.heightPow2 = 512;
  g.i0 = 37;
  g.j0 = -21;
  g.k1 = g.widthPow2 + 9;
  g.k2 = 4;
  g.k3 = -4;
  g.k4 = g.heightPow2 + 7;
  g.g = 1;
  g.hh = -1;
  g.dc = 8192;
  g.e0 = 1;
  g.na = 16 * g.dc + 40;
  g.nb = 12;
  g.nc = 600;
  g.nd = -9;
  g.ne = 16 * g.dc + 30;
  g.nf = -340;
  // Takes the whole structure, so it comes after the fields above are set.
  DeriveChromaPerspective(g);
  return g;
}

// One macroblock predicted by global motion: the luma kernel and the
// chroma kernel for U and V, over every macroblock of a CIF picture.
template <int Points>
void GmcMacroblock(benchmark::State& state) {
  const CifReference luma;
  const CifReference chroma;  // read as a 176x144 plane of the same stride
  // Points selects both the warp and the kernels below, so the two always agree.
  const GmcParameters g = CifWarp(Points);
  std::vector<uint8_t> out(luma.plane.size());
  uint8_t* dst = out.data() + CifReference::kMargin * CifReference::kStride + CifReference::kMargin;
  // 22 columns by 18 rows, 396 macroblocks.
  constexpr int kColumns = CifReference::kWidth / 16, kMacroblocks = kColumns * (CifReference::kHeight / 16);
  int64_t sumX = 0, sumY = 0;
  int i = 0;
  for (auto _ : state) {
    const int x = i % kColumns, y = i / kColumns;
    // For i = 25, x is 3 and y is 1: the offset 16 * (448 + 3) = 7216 is 16 rows down and 48
    // samples across.
    kGmcLumaKernels[Points](dst + 16 * (y * CifReference::kStride + x), 16, luma.Origin(), CifReference::kStride,
                            16 * x, 16 * y, g, i & 1, &sumX, &sumY);
    // Both turns read the same plane and write the same place, inside the buffer that luma uses.
    // Only the cost counts here, as the pictures are not read back.
    for (int plane = 0; plane < 2; ++plane)
      kGmcChromaKernels[Points](dst + 8 * (y * CifReference::kStride + x), 8, chroma.Origin(), CifReference::kStride,
                                8 * x, 8 * y, g, i & 1);
    // 396 is not a power of two, so the index is reset by comparison rather than masked.
    i = i + 1 == kMacroblocks ? 0 : i + 1;
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(sumX);
  }
  state.SetItemsProcessed(state.iterations());
}

// These names are also the lookup keys in PrintSpeedUps. A name changed only here makes its row
// vanish from the tables without an error.
BENCHMARK_TEMPLATE(Idct, IdctRowPassExact, IdctStoreClampedExact)->Name("IdctExact/plain");
BENCHMARK_TEMPLATE(Idct, IdctRowPassExactSse2, IdctStoreClampedExactSse2)->Name("IdctExact/sse2");
BENCHMARK_TEMPLATE(Idct, IdctTransformFastPlain, IdctStoreClampedFastPlain)->Name("IdctFast/plain");
BENCHMARK_TEMPLATE(Idct, IdctTransformFastSse2, IdctStoreClampedFastSse2)->Name("IdctFast/sse2");
BENCHMARK(IdctLibavcodecSimple)->Name("IdctLibavcodecSimple/default");
BENCHMARK_TEMPLATE(DequantInter, DequantH263InterPlain)->Name("DequantH263Inter/plain");
BENCHMARK_TEMPLATE(DequantInter, DequantH263InterSse2)->Name("DequantH263Inter/sse2");
BENCHMARK_TEMPLATE(DequantInter, DequantMpegInterPlain)->Name("DequantMpegInter/plain");
BENCHMARK_TEMPLATE(DequantInter, DequantMpegInterSse2)->Name("DequantMpegInter/sse2");
BENCHMARK_TEMPLATE(PredictBlock16x16, PredictBlock16x16Plain, 2)->Name("PredictBlock16x16/plain");
BENCHMARK_TEMPLATE(PredictBlock16x16, PredictBlock16x16Sse2, 2)->Name("PredictBlock16x16/sse2");
// Reuses the half-sample body with Scale 4, since this kernel takes positions in quarter samples.
BENCHMARK_TEMPLATE(PredictBlock16x16, PredictQuarterPelPlain, 4)->Name("PredictQuarterPel16x16/plain");
BENCHMARK_TEMPLATE(PredictBlock16x16, PredictQuarterPelSse2, 4)->Name("PredictQuarterPel16x16/sse2");
BENCHMARK_TEMPLATE(AverageMacroblock, AverageBlock16x16Plain)->Name("AverageBlock16x16/plain");
BENCHMARK_TEMPLATE(AverageMacroblock, AverageBlock16x16Sse2)->Name("AverageBlock16x16/sse2");
BENCHMARK_TEMPLATE(AverageAddMacroblock, AverageAddBlock16x16Plain)->Name("AverageAddBlock16x16/plain");
BENCHMARK_TEMPLATE(AverageAddMacroblock, AverageAddBlock16x16Sse2)->Name("AverageAddBlock16x16/sse2");
BENCHMARK_TEMPLATE(ObmcBlock, ObmcBlock8x8Rounding0Plain)->Name("ObmcBlock8x8/plain");
BENCHMARK_TEMPLATE(ObmcBlock, ObmcBlock8x8Rounding0Sse2)->Name("ObmcBlock8x8/sse2");
BENCHMARK_TEMPLATE(AddResidual, AddResidualMacroblockPlain)->Name("AddResidualMacroblock/plain");
BENCHMARK_TEMPLATE(AddResidual, AddResidualMacroblockSse2)->Name("AddResidualMacroblock/sse2");
BENCHMARK_TEMPLATE(GmcMacroblock, 0)->Name("GmcMacroblock/0points");
BENCHMARK_TEMPLATE(GmcMacroblock, 1)->Name("GmcMacroblock/1point");
BENCHMARK_TEMPLATE(GmcMacroblock, 2)->Name("GmcMacroblock/2points");
BENCHMARK_TEMPLATE(GmcMacroblock, 3)->Name("GmcMacroblock/3points");
BENCHMARK_TEMPLATE(GmcMacroblock, 4)->Name("GmcMacroblock/4points");

class SpeedUpReporter : public benchmark::ConsoleReporter {
 public:
  // Aggregates such as mean or median are left out, and so are failed runs. With repetitions, each
  // run overwrites the one before it under the same name, so the last one counts.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration) seconds_[r.benchmark_name()] = r.GetAdjustedRealTime();
    // The base class still prints the usual console table.
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintSpeedUps() const {
    std::printf("\nPer call, one core: plain time / SSE2 time\n");
    // The libavcodec time holds no pixel store while the two SSE2 IDCT times do, so those two
    // ratios lean in libavcodec's favour.
    const std::pair<const char*, const char*> pairs[] = {
        {"IdctExact/plain", "IdctExact/sse2"},
        {"IdctLibavcodecSimple/default", "IdctExact/sse2"},
        {"IdctFast/plain", "IdctFast/sse2"},
        {"IdctLibavcodecSimple/default", "IdctFast/sse2"},
        {"DequantH263Inter/plain", "DequantH263Inter/sse2"},
        {"DequantMpegInter/plain", "DequantMpegInter/sse2"},
        {"PredictBlock16x16/plain", "PredictBlock16x16/sse2"},
        {"PredictQuarterPel16x16/plain", "PredictQuarterPel16x16/sse2"},
        {"AverageBlock16x16/plain", "AverageBlock16x16/sse2"},
        {"AverageAddBlock16x16/plain", "AverageAddBlock16x16/sse2"},
        {"ObmcBlock8x8/plain", "ObmcBlock8x8/sse2"},
        {"AddResidualMacroblock/plain", "AddResidualMacroblock/sse2"}};
    for (const auto& [slow, fast] : pairs) {
      // A name is absent when a command-line filter left the benchmark out or its run failed; the
      // pair is then skipped. With 120 ns against 40 ns the row ends in 3.00x.
      const auto a = seconds_.find(slow), b = seconds_.find(fast);
      if (a == seconds_.end() || b == seconds_.end()) continue;
      std::printf("  %-30s vs %-24s %6.1f ns / %6.1f ns = %5.2fx\n", slow, fast, a->second, b->second,
                  a->second / b->second);
    }
    // The global-motion kernels are plain only: their cost per macroblock
    // against a half-sample macroblock prediction (luma) of the SSE2 table.
    std::printf("\nGlobal-motion macroblock (luma + U + V, plain) per call, and against PredictBlock16x16/sse2\n");
    const auto half = seconds_.find("PredictBlock16x16/sse2");
    for (const char* name : {"GmcMacroblock/0points", "GmcMacroblock/1point", "GmcMacroblock/2points",
                             "GmcMacroblock/3points", "GmcMacroblock/4points"}) {
      const auto g = seconds_.find(name);
      if (g == seconds_.end()) continue;
      // Without the half-sample time there is nothing to divide by, so the cost is printed alone.
      if (half == seconds_.end()) std::printf("  %-30s %8.1f ns\n", name, g->second);
      else std::printf("  %-30s %8.1f ns = %6.1fx\n", name, g->second, g->second / half->second);
    }
  }

 private:
  // Time per iteration by benchmark name, in the benchmark's own unit. No registration sets one,
  // so it is the default nanoseconds, which the printed "ns" relies on.
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  // Takes the library's own flags, such as the filter, out of argv before anything runs.
  benchmark::Initialize(&argc, argv);
  SpeedUpReporter reporter;
  // Passing the reporter puts it in place of the default console one, which is how it gets to see
  // the runs.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSpeedUps();
  benchmark::Shutdown();
  return 0;
}
