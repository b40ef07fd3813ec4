// Pelisk's MPEG-4 / H.263 view, one core, drawing with the overlay canvas
// over a back buffer: fetch and copy of a 720 × 576 picture (1,620
// macroblocks), and each overlay on that picture and on a 1920 × 1088 one,
// against their budgets and against libavcodec decoding a picture of
// es_mpeg4.m4v in the same run. The pictures are built: a B-VOP mix of
// every macroblock type, four video packets and vectors in every direction.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/budget_lines.h"
#include "bench/offscreen_bench_main.h"
#include "mainprog/backend/qt/qt_overlay_canvas.h"
#include "mainprog/views/mpeg4/mpeg4_overlays.h"
#include "mainprog/views/mpeg4/tests/mpeg4_view_harness.h"
#include "tests/support/lavc_oracle.h"
#include "tests/support/test_data.h"

namespace {

using mpeg4_view_test::BuiltFrame;
using mpeg4dec::MacroblockInfo;

// Builds one synthetic picture at each of two sizes, copies it into the form the overlays read and
// times each overlay on that copy. Sd and Hd build their picture on first use and keep it, so
// neither the building nor the copying is timed; Fetch alone goes through a view and its decoder.
// The macros register the benchmarks before main, and PrintBudgets finds their results by the
// names the macros form. The file named below is decoded for comparison and named again in the
// printed heading.
const char* const kLavcFile = "es_mpeg4.m4v";

// Width and height count macroblocks. The values follow from the index alone, so runs draw the
// same picture: macroblock 100 gets type 2, quantiser 1 + 7 = 8 and 20 + 3700 % 400 = 120 bits, of
// which 60 are texture and 15 vectors.
BuiltFrame MakeFrame(int width, int height) {
  BuiltFrame frame(width, height);
  const int count = width * height;
  for (int i = 0; i < count; ++i) {
    MacroblockInfo& mb = frame.mbs[size_t(i)];
    mb.type = i % 14;
    mb.quantiser = 1 + i % 31;
    mb.bits = 20 + (i * 37) % 400;
    mb.texture_bits = mb.bits / 2;
    mb.vector_bits = mb.bits / 8;
    // Multiplying first gives the numbers 0 to 3 in equal runs: 405 macroblocks at 45 × 36, which
    // is nine whole rows, and 2,040 at 120 × 68, which is 17.
    mb.packet_number = 4 * i / count;
    for (int v = 0; v < 4; ++v) {
      // The remainders are shifted to lie around zero, so vectors point both ways: forward within
      // ±30 and ±20, backward within ±25 and ±15. Macroblock 10 with v = 1 gets (-20, 11) forward
      // and (-25, 3) backward.
      mb.forward[v] = {(i * 7 + v) % 61 - 30, (i * 3 + v) % 41 - 20};
      mb.backward[v] = {(i * 5 + v) % 51 - 25, (i * 11 + v) % 31 - 15};
    }
  }
  frame.info.vol.filled = 1;
  frame.info.vol.width = uint16_t(16 * width);
  frame.info.vol.height = uint16_t(16 * height);
  frame.info.vop.filled = 1;
  // Type 2 is a B-VOP, the kind that can use the backward vectors set above.
  frame.info.vop.vop_coding_type = 2;
  return frame;
}

struct Picture {
  BuiltFrame frame;
  // Declared after frame, from whose record the constructor fills it.
  Mpeg4PictureCopy copy;
  explicit Picture(int w, int h) : frame(MakeFrame(w, h)) { CopyMpeg4Picture(*frame.Record(), copy); }
};

Picture& Sd() {
  static Picture p(45, 36);
  return p;
}
Picture& Hd() {
  static Picture p(120, 68);
  return p;
}

void Fetch(benchmark::State& state) {
  mpeg4_view_test::ViewRig rig;
  // The record belongs to the static picture and so outlives the rig that points to it.
  rig.decoder->record = Sd().frame.Record();
  for (auto _ : state) benchmark::DoNotOptimize(rig.view.FetchPictureData());
}

using Draw = std::function<void(OverlayCanvas&, const Mpeg4PictureCopy&, const Mpeg4Colors&)>;

// Takes the function, not the picture, so that registering builds nothing; the picture is made
// when the benchmark runs, before its loop.
void Overlay(benchmark::State& state, Picture& (*picture)(), const Draw& draw) {
  const Mpeg4PictureCopy& copy = picture().copy;
  const int w = 16 * copy.Width(), h = 16 * copy.Height();
  std::vector<uint8_t> bits(size_t(w) * size_t(h) * 4, 0x40);
  QtOverlayCanvas canvas;
  const Mpeg4Colors colours;
  for (auto _ : state) {
    OverlayCanvas& dc = canvas.Begin(bits.data(), w * 4, w, h);
    draw(dc, copy, colours);
    canvas.End();
    benchmark::ClobberMemory();
  }
}

void LavcDecode(benchmark::State& state) {
  const std::vector<uint8_t> stream = test_support::ReadTestData(kLavcFile);
  test_support::LavcOptions options;
  options.vectors = options.qp = false;
  int pictures = 0;
  for (auto _ : state) {
    // Reset in each round, so that the counter tells the pictures of one pass, not a sum over the
    // rounds.
    pictures = 0;
    test_support::LavcDecodeElementaryStream(stream.data(), stream.size(), AV_CODEC_ID_MPEG4, options,
                                             [&](const AVFrame&) { ++pictures; });
  }
  state.counters["pictures"] = pictures;
}

// Registers one overlay at both sizes, under names such as "Overlay/TypesSd" and
// "Overlay/TypesHd". The call is written in terms of c, p and k, the lambda's parameters.
#define MPEG4_OVERLAY(name, call)                                                                               \
  BENCHMARK_CAPTURE(Overlay, name##Sd, &Sd,                                                                     \
                    [](OverlayCanvas& c, const Mpeg4PictureCopy& p, const Mpeg4Colors& k) { call; })           \
      ->Unit(benchmark::kMillisecond);                                                                          \
  BENCHMARK_CAPTURE(Overlay, name##Hd, &Hd,                                                                     \
                    [](OverlayCanvas& c, const Mpeg4PictureCopy& p, const Mpeg4Colors& k) { call; })           \
      ->Unit(benchmark::kMillisecond)

BENCHMARK(Fetch)->Unit(benchmark::kMillisecond);
// The outer parentheses keep the comma from splitting the macro's argument, and (void)k marks the
// colours as unused for overlays that take none.
MPEG4_OVERLAY(Quantiser, ((void)k, DrawMpeg4Quantiser(c, p, true)));
MPEG4_OVERLAY(Sizes, ((void)k, DrawMpeg4MbSizes(c, p)));
MPEG4_OVERLAY(Packets, ((void)k, DrawMpeg4PacketBoundaries(c, p)));
MPEG4_OVERLAY(Types, DrawMpeg4MbTypes(c, p, k));
MPEG4_OVERLAY(Partitions, ((void)k, DrawMpeg4Partitions(c, p)));
MPEG4_OVERLAY(Vectors, DrawMpeg4MotionVectors(c, p, k));
BENCHMARK(LavcDecode)->Unit(benchmark::kMillisecond);

void PrintBudgets(const SecondsReporter& r) {
  // The divisor must equal the pictures in one pass, which LavcDecode reports as its counter: 0.1
  // s would give 100 / 50 = 2 ms.
  const double decode = r.Seconds("LavcDecode") * 1e3 / 50, decodeCpu = r.CpuSeconds("LavcDecode") * 1e3 / 50;
  std::printf("\nOne core; libavcodec decodes a 352x288 picture of %s in %.3f ms, %.3f ms of processor:\n",
              kLavcFile, decode, decodeCpu);
  // The first strings must match the registered names exactly. The large picture has about five
  // times the macroblocks of the small one but gets 3.3 times the budget.
  const BudgetLine lines[] = {
      {"Fetch", "fetch and copy, 720x576", 0.2},
      {"Overlay/QuantiserSd", "quantiser with numbers, 720x576", 1.5},
      {"Overlay/SizesSd", "sizes, 720x576", 1.5},
      {"Overlay/PacketsSd", "packet boundaries, 720x576", 1.5},
      {"Overlay/TypesSd", "types, 720x576", 1.5},
      {"Overlay/PartitionsSd", "partitions, 720x576", 1.5},
      {"Overlay/VectorsSd", "vectors, 720x576", 1.5},
      {"Overlay/QuantiserHd", "quantiser with numbers, 1920x1088", 5.0},
      {"Overlay/SizesHd", "sizes, 1920x1088", 5.0},
      {"Overlay/PacketsHd", "packet boundaries, 1920x1088", 5.0},
      {"Overlay/TypesHd", "types, 1920x1088", 5.0},
      {"Overlay/PartitionsHd", "partitions, 1920x1088", 5.0},
      {"Overlay/VectorsHd", "vectors, 1920x1088", 5.0},
  };
  for (const BudgetLine& l : lines) PrintBudgetLine(r, l, decode, decodeCpu, 34);
}

}  // namespace

// No registering function is needed: the macros have done it during static initialisation.
int main(int argc, char** argv) { return RunOffscreenBenchmarks(argc, argv, nullptr, PrintBudgets); }
